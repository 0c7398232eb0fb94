/*
 * Builds the file names of saved characters, splits creator item ids into their fields and loads
 * base templates from disk. The file names all start from BuildBasePath, which joins the cleaned
 * name and the template's id, so the data file and thumbnail of one character differ only in
 * extension. CharacterTemplateFromFile gives a template the fresh id that those names then depend
 * on.
 */
#include "characters/data/CharacterSaveLoadHelp.h"

#include "engine/Guid.h"
#include "engine/JsonParse.h"
#include "host/helpers/StringHelp.h"
#include "host/platform/CrashHelp.h"

#include <cctype>
#include <charconv>
#include <stdexcept>
#include <vector>

namespace qv {

const std::map<std::string, BundleType>& CharacterSaveLoadHelp::MappedBundleTypes() {
    static const std::map<std::string, BundleType> map = {
        {"unknown", BundleType::UnknownType}, {"skeleton", BundleType::SkeletonType},
        {"model", BundleType::ModelType},     {"static", BundleType::StaticType},
        {"texture", BundleType::TextureType}, {"voice", BundleType::VoiceType},
        {"animation", BundleType::AnimationType}};
    return map;
}

const std::map<BundleType, std::string>& CharacterSaveLoadHelp::ReverseMappedBundleTypes() {
    static const std::map<BundleType, std::string> map = [] {
        std::map<BundleType, std::string> m;
        // Derived from the forward map, so a new type is added in one place. If two names shared a
        // type, emplace would keep the alphabetically first.
        for (const auto& [name, type] : MappedBundleTypes()) m.emplace(type, name);
        return m;
    }();
    return map;
}

std::string CharacterSaveLoadHelp::CleanNameInput(std::string_view input, char) {
    std::optional<std::string> clean = StringHelp::CleanFileName(input);
    return clean && !clean->empty() ? *clean : "undefined";
}

std::string CharacterSaveLoadHelp::BuildBasePath(const ExtendedJObject& t) {
    // Name "Anna-2" with id "x1" gives "Anna-2_x1"; the underscore is what
    // NewQCDFileNamingConvention looks for.
    return CleanNameInput(t.Text("name")) + "_" + t.Text("id");
}

std::string CharacterSaveLoadHelp::BuildCharacterFilePath(const ExtendedJObject& t) {
    return BuildBasePath(t) + CharacterObjectDefix;
}

std::string CharacterSaveLoadHelp::BuildCharacterThumbnailPath(const ExtendedJObject& t) {
    return BuildBasePath(t) + CharacterThumbnailDefix;
}

std::string CharacterSaveLoadHelp::BuildCharacterThumbnailIcon(const ExtendedJObject& t) {
    return "/characterThumb/" + BuildCharacterThumbnailPath(t);
}

// Never fails: missing pieces stay empty and an unknown kind stays UnknownType.
// "model.female.head.oval" gives ModelType, "female", "head", "oval" and checksum 0.
CCItemID CharacterSaveLoadHelp::ParseCCItemID(std::string_view productID) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = productID.find('.', start);
        parts.push_back(productID.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    auto part = [&](std::size_t i) { return i < parts.size() ? std::string(parts[i]) : std::string(); };
    CCItemID id;
    auto type = MappedBundleTypes().find(part(0));
    if (type != MappedBundleTypes().end()) id.BundleType = type->second;
    id.Gender = part(1);
    id.Category = part(2);
    id.ID = part(3);
    if (parts.size() > 4) {
        const std::string_view digits = parts[4];
        std::uint32_t value = 0;
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        // The whole fifth piece must be a decimal number that fits 32 bits; "12x" or an
        // overflowing value leaves the checksum at 0.
        if (ec == std::errc() && end == digits.data() + digits.size() && !digits.empty()) id.Checksum = value;
    }
    return id;
}

std::shared_ptr<ExtendedJObject> CharacterSaveLoadHelp::CharacterTemplateFromFile(IFileHandle& file) {
    // A wrong extension is an ordinary null, while read and parse errors below are also reported.
    if (file.Extension() != BaseTemplateDefix) return nullptr;
    try {
        std::optional<std::string> text = file.GetText();
        if (!text) throw std::runtime_error("cannot read " + file.FullName());
        engine::Json json = engine::ParseJson(*text);
        if (!json.is_object()) throw std::runtime_error(file.FullName() + " is not a JSON object");
        // Replaces an id in the file, so two characters made from one base template get different
        // file names.
        json["id"] = engine::Guid::NewGuid().ToString();
        return std::make_shared<ExtendedJObject>(json);
    } catch (const std::exception& e) {
        CrashHelp::Report("CharacterSaveLoadHelp", e.what(), &e);
        return nullptr;
    }
}

} // namespace qv
