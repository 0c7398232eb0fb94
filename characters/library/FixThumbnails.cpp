/*
 * Moves a thumbnail embedded in a template's "icon" text out into a file of its own. Execute
 * checks the prefix, decodes the rest with DecodeBase64, writes the bytes through LibraryFiles and
 * then points both "icon" and the reference at the new file. Failures thrown on the way are
 * reported and give false.
 */
#include "characters/library/FixThumbnails.h"

#include "characters/data/CharacterReference.h"
#include "characters/data/CharacterSaveLoadHelp.h"
#include "characters/library/LibraryFiles.h"
#include "host/files/IFileWrapper.h"
#include "host/platform/CrashHelp.h"

#include <optional>
#include <stdexcept>

namespace qv {

namespace {

constexpr std::string_view kPrefix = "image/png;base64,";

// Accepts both the standard and the URL-safe alphabet, skips line breaks and spaces, and lets the
// closing "=" signs be absent. Other characters, or a digit after "=", throw.
std::vector<std::uint8_t> DecodeBase64(std::string_view text) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+' || c == '-') return 62;
        if (c == '/' || c == '_') return 63;
        return -1;
    };
    std::vector<std::uint8_t> out;
    out.reserve(text.size() / 4 * 3);
    std::uint32_t bits = 0;
    int count = 0;
    bool padding = false;
    for (char c : text) {
        if (c == '\r' || c == '\n' || c == ' ') continue;
        if (c == '=') {
            padding = true;
            continue;
        }
        const int v = value(c);
        if (v < 0 || padding) throw std::invalid_argument("the thumbnail is not Base64 text");
        // Four digits of 6 bits fill 24 bits, which leave as three bytes: "TWFu" has the values
        // 19, 22, 5 and 46, giving 0x4D616E, the text "Man".
        bits = (bits << 6) | static_cast<std::uint32_t>(v);
        if (++count == 4) {
            out.push_back(static_cast<std::uint8_t>(bits >> 16));
            out.push_back(static_cast<std::uint8_t>(bits >> 8));
            out.push_back(static_cast<std::uint8_t>(bits));
            bits = 0;
            count = 0;
        }
    }
    // A lone digit holds 6 bits, too few for a byte. Two digits hold 12 bits, of which the low 4
    // are filler; three hold 18, with 2 of filler.
    if (count == 1) throw std::invalid_argument("the thumbnail's Base64 text is cut short");
    if (count == 2) out.push_back(static_cast<std::uint8_t>(bits >> 4));
    if (count == 3) {
        out.push_back(static_cast<std::uint8_t>(bits >> 10));
        out.push_back(static_cast<std::uint8_t>(bits >> 2));
    }
    return out;
}

} // namespace

bool FixThumbnails::Execute(CharacterReference& reference, QCDFileFormat&, IFileWrapper& fileWrapper) {
    if (!reference.JSONTemplate) return false;
    engine::Json& data = reference.JSONTemplate->Data();
    const auto icon = data.find("icon");
    if (icon == data.end() || !icon->is_string()) return false;
    const std::string text = icon->get<std::string>();
    if (text.size() < kPrefix.size() || text.compare(0, kPrefix.size(), kPrefix) != 0) return false;
    try {
        const std::vector<std::uint8_t> png = DecodeBase64(std::string_view(text).substr(kPrefix.size()));
        const std::string name = CharacterSaveLoadHelp::BuildCharacterThumbnailPath(*reference.JSONTemplate);
        FileHandlePtr file = fileWrapper.CreateFile(name);
        if (!file) throw std::runtime_error("the store gave no file for " + name);
        LibraryFiles::WriteAll(*file, png);
        // The template is touched after the write has succeeded, so a failed decode or write
        // leaves the embedded picture in "icon".
        data["icon"] = "/characterThumb/" + name;
        reference.ThumbnailFile = file;
        return true;
    } catch (const std::exception& e) {
        CrashHelp::Report("CC Patcher", e.what(), &e);
        return false;
    }
}

} // namespace qv
