/*
 * Holds a voice's data as a creator item and answers for its icons, its JSON form and its spoken
 * samples. The constructor sorts the variations once, and lookups and the JSON list then follow
 * that order. The display title is computed from the ID on each request: the text becomes UTF-16
 * units, these are hashed, and the hash picks an entry of Names. Speaking is left to
 * voiceSampling, which may be null.
 */
#include "characters/items/VoiceItem.h"

#include "engine/Log.h"

#include <algorithm>

namespace qv {

// A title is the hash modulo the size of this list, so adding, removing or reordering entries
// gives existing voices other titles.
const std::array<const char*, 38> VoiceItem::Names = {
    "Aiden", "Bella", "Caspar", "Dalia", "Emil", "Freya", "Gideon", "Hanna", "Ivo", "Jana", "Kasimir", "Lena", "Milo",
    "Nora", "Oskar", "Pia", "Quentin", "Rosa", "Silas", "Tilda", "Urs", "Vera", "Willem", "Xenia", "Yannik", "Zora",
    "Anton", "Britta", "Cornelius", "Doris", "Elias", "Fenja", "Gustav", "Helga", "Ilias", "Jorinde", "Konrad", "Luisa"};

VoiceItem::VoiceItem(std::string id, std::string category, std::string voiceLanguage, std::string gender, TTSEngineType voiceEngine,
                     qv::BundleType bundleType, std::shared_ptr<SVGfile> mainIcon, Descriptors variations,
                     std::shared_ptr<VoiceSamplingBase> sampler)
    : mainSVG(std::move(mainIcon)), voiceSampling(std::move(sampler)), language(std::move(voiceLanguage)), engine(voiceEngine) {
    // These members belong to the base class, so the initializer list above cannot set them.
    ID = std::move(id);
    TypeCategory = std::move(category);
    Gender = std::move(gender);
    BundleType = bundleType;
    // A null descriptor, one of another type or one without an effect counts as pitch 0. Pitches
    // -1, none and 2 are therefore sorted as 2, none, -1.
    auto pitch = [](const std::shared_ptr<DescriptorBase>& d) {
        const auto* voice = dynamic_cast<const VoiceDescriptor*>(d.get());
        return voice && voice->Item ? voice->Item->pitch : 0.0f;
    };
    // Stable, so variations of equal pitch keep the order they were passed in.
    std::stable_sort(variations.begin(), variations.end(), [&](const auto& a, const auto& b) { return pitch(a) > pitch(b); });
    descriptors_ = std::move(variations);
}

// The first descriptor with the ID decides: if it is not a voice descriptor the result is null and
// the search does not go on. The pointer stays owned by the item.
const VoiceDescriptor* VoiceItem::GetVoiceVariation(const std::string& variationID) const {
    for (const auto& d : descriptors_) {
        if (d && d->ID == variationID) return dynamic_cast<const VoiceDescriptor*>(d.get());
    }
    return nullptr;
}

std::string VoiceItem::LayerText(const SVGLayer& layer) const { return std::string(layer.SVG_data.begin(), layer.SVG_data.end()); }

std::optional<std::string> VoiceItem::GetSVGMainIcon(const std::string&) const {
    if (!mainSVG || mainSVG->Layers.empty()) return std::nullopt;
    return LayerText(mainSVG->Layers.front());
}

std::optional<std::string> VoiceItem::GetSVGVariationIcon(const std::string& layerID) const {
    return CCItem::GetSVGVariationIcon(layerID);
}

const char* VoiceItem::EngineName(TTSEngineType type) {
    switch (type) {
    case TTSEngineType::Tessaro: return "Tessaro";
    case TTSEngineType::Calyra: return "Calyra";
    case TTSEngineType::NativeTTS: return "NativeTTS";
    case TTSEngineType::CloudTTS: return "CloudTTS";
    case TTSEngineType::Sample: return "Sample";
    }
    // Reached only for a value outside the listed cases. Without a default label, compilers can
    // warn about an enumerator that has no case.
    return "";
}

engine::Json VoiceItem::GetJsonRepresentation() const {
    engine::Json json = engine::Json::object();
    json["id"] = ID;
    json["language"] = language;
    json["title"] = HashedDisplayName(ID);
    json["global"] = false;
    json["onlyvariation"] = false;
    json["empty"] = false;
    json["visibleoutsideset"] = false;
    engine::Json icons = engine::Json::object();
    engine::Json variations = engine::Json::array();
    for (const auto& d : descriptors_) {
        if (!d) continue;
        if (d->SVG && !d->SVG->Layers.empty()) {
            // For item "v1" and layer "Icon" the entry is
            // "type=CCMainIcon&item=v1&variation=Icon.svg". Variations that share a layer name
            // write the same entry again.
            const std::string& layer = d->SVG->Layers.front().LayerName;
            icons[layer] = "type=CCMainIcon&item=" + ID + "&variation=" + layer + ".svg";
        }
        // Lists every non-null variation, with or without an SVG, highest pitch first.
        variations.push_back({{"id", d->ID},
                              {"type", ""},
                              {"icon", {{d->ID, "type=CCVariationIcon&item=" + ID + "&variation=" + d->ID + ".svg"}}}});
    }
    json["icons"] = std::move(icons);
    json["variations"] = std::move(variations);
    json["engine"] = EngineName(engine);
    json["sets"] = engine::Json::array();
    json["checksum"] = 0;
    // The female marker is tested first, so an ID that contains both counts as female.
    json["variationId"] = ID.find(kFemaleVoiceVariation) != std::string::npos ? kFemaleVoiceVariation
                          : ID.find(kMaleVoiceVariation) != std::string::npos ? kMaleVoiceVariation
                                                                                : kNoVariation;
    return json;
}

// Without a sampler the callback gets null before this returns; otherwise the sampler takes it
// over. An empty callback is accepted.
void VoiceItem::PrepareVoice(const std::string& variationID, std::function<void(CCItem*)> callback) {
    if (!voiceSampling) {
        engine::Log::Error("Unable to find voice item: " + ID);
        if (callback) callback(nullptr);
        return;
    }
    const VoiceDescriptor* variation = GetVoiceVariation(variationID);
    // A variation the voice lacks speaks with the voice's own sound.
    voiceSampling->PrepareVoice(this, variation ? variation->Item : nullptr, std::move(callback));
}

// Null without a sampler and until a first sample is ready. The caller shares ownership, so its
// instance stays alive when a later sample replaces it.
std::shared_ptr<VoiceSamplingBase::VoiceInstance> VoiceItem::GetVoiceInstance() const {
    return voiceSampling ? voiceSampling->GetVoiceInstance() : nullptr;
}

namespace {

// The text's UTF-16 code units, from its UTF-8 (a malformed byte counts as itself).
std::vector<std::uint16_t> Utf16Units(const std::string& text) {
    std::vector<std::uint16_t> units;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::uint32_t cp = c;
        std::size_t n = 1;
        // Each branch checks that its continuation bytes lie within the text before it reads them.
        if (c >= 0xF0 && i + 3 < text.size()) {
            cp = ((c & 0x07u) << 18) | ((static_cast<unsigned char>(text[i + 1]) & 0x3Fu) << 12) |
                 ((static_cast<unsigned char>(text[i + 2]) & 0x3Fu) << 6) | (static_cast<unsigned char>(text[i + 3]) & 0x3Fu);
            n = 4;
        } else if (c >= 0xE0 && i + 2 < text.size()) {
            cp = ((c & 0x0Fu) << 12) | ((static_cast<unsigned char>(text[i + 1]) & 0x3Fu) << 6) |
                 (static_cast<unsigned char>(text[i + 2]) & 0x3Fu);
            n = 3;
        } else if (c >= 0xC0 && i + 1 < text.size()) {
            // The bytes C3 A9 give (3 << 6) | 0x29 = 0xE9.
            cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu);
            n = 2;
        }
        if (cp >= 0x10000) {
            // Code points above 0xFFFF become a surrogate pair: 0x1F600 leaves 0xF600, which gives
            // 0xD83D and 0xDE00.
            cp -= 0x10000;
            units.push_back(static_cast<std::uint16_t>(0xD800 + (cp >> 10)));
            units.push_back(static_cast<std::uint16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            units.push_back(static_cast<std::uint16_t>(cp));
        }
        i += n;
    }
    return units;
}

} // namespace

std::int32_t VoiceItem::GetDeterministicHashCode(const std::string& text) {
    const std::vector<std::uint16_t> c = Utf16Units(text);
    // Units at even positions go into h1, those at odd positions into h2: "abc" puts a and c in h1
    // and b in h2. Unsigned arithmetic wraps by definition, where signed overflow would be
    // undefined.
    std::uint32_t h1 = 352654597u, h2 = 352654597u;
    for (std::size_t i = 0; i < c.size(); i += 2) {
        h1 = (h1 * 33u) ^ c[i];
        if (i + 1 == c.size()) break;
        h2 = (h2 * 33u) ^ c[i + 1];
    }
    return static_cast<std::int32_t>(h1 + h2 * 1566083941u);
}

std::string VoiceItem::HashedDisplayName(const std::string& id) {
    const std::int32_t h = GetDeterministicHashCode(id);
    // Negated as unsigned because the smallest int32 has no positive counterpart. A hash of -5
    // gives 5, "Freya"; -2147483648 gives 2147483648, and modulo 38 that is 22, "Willem".
    // Different IDs can share a title.
    const std::uint32_t magnitude = h < 0 ? static_cast<std::uint32_t>(0u - static_cast<std::uint32_t>(h)) : static_cast<std::uint32_t>(h);
    return Names[magnitude % Names.size()];
}

} // namespace qv
