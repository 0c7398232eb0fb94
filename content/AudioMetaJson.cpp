/*
 * Reads the general section and the clip settings of audio metadata into plain structures. Lookups
 * go through one helper that treats a JSON null like an absent key; the typed readers on top
 * differ in strictness: text and numbers have fallbacks, booleans must be present. Values of the
 * wrong kind raise ContentRecordError, so a bad clip is refused rather than half read.
 */
#include "content/AudioMetaJson.h"

#include "content/ContentBase.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace qv::audio_meta {
namespace {

// Points into the given document, so the result is valid only while that lives unchanged.
const engine::Json* Member(const engine::Json& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

// For a blank string the first search stops at the end and the second at the start, so the
// comparison fails and the result is empty.
std::string Trimmed(std::string_view s) {
    auto first = std::find_if_not(s.begin(), s.end(), [](unsigned char c) { return std::isspace(c); });
    auto last = std::find_if_not(s.rbegin(), s.rend(), [](unsigned char c) { return std::isspace(c); }).base();
    return first < last ? std::string(first, last) : std::string();
}

} // namespace

std::optional<std::string> Text(const engine::Json& object, std::string_view key) {
    const engine::Json* v = Member(object, key);
    if (!v) return std::nullopt;
    if (v->is_string()) return v->get<std::string>();
    return v->dump();
}

// Absent means 0, but a present value has to be numeric. Strings must be consumed whole: " 120 "
// gives 120, while "120x" stops at the x and throws.
float Number(const engine::Json& object, std::string_view key) {
    const engine::Json* v = Member(object, key);
    if (!v) return 0.0f;
    if (v->is_number()) return v->get<float>();
    if (v->is_string()) {
        const std::string text = Trimmed(v->get<std::string>());
        float value = 0.0f;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (ec == std::errc() && end == text.data() + text.size() && !text.empty()) return value;
    }
    throw ContentRecordError("\"" + std::string(key) + "\" is not a number: " + v->dump());
}

// Accepts true and strings such as " True "; a number like 1 throws.
bool StrictBool(const engine::Json& object, std::string_view key) {
    const engine::Json* v = Member(object, key);
    if (!v) throw ContentRecordError("\"" + std::string(key) + "\" is missing");
    if (v->is_boolean()) return v->get<bool>();
    if (v->is_string()) {
        std::string text = Trimmed(v->get<std::string>());
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
        if (text == "true") return true;
        if (text == "false") return false;
    }
    throw ContentRecordError("\"" + std::string(key) + "\" is not a boolean: " + v->dump());
}

General ReadGeneral(const engine::Json& metadata, float defaultVolume) {
    General g;
    // Stands in for a missing "General": lookups in a null value find nothing, so the defaults
    // apply.
    static const engine::Json none;
    const engine::Json* general = Member(metadata, "General");
    const engine::Json& object = general ? *general : none;
    g.id = Text(object, "ID").value_or("");
    g.name = Text(object, "Name").value_or("");
    g.displayName = Text(object, "DisplayName").value_or("");
    // Tested for presence first, because Number alone would turn a missing volume into 0; an
    // explicit 0 is kept.
    g.volume = Member(object, "Volume") ? Number(object, "Volume") : defaultVolume;
    return g;
}

const engine::Json& ClipList(const engine::Json& metadata) {
    const engine::Json* sound = Member(metadata, "Sound");
    if (!sound || !sound->is_object()) throw ContentRecordError("the metadata has no \"Sound\"");
    const engine::Json* clips = Member(*sound, "AudioClips");
    if (!clips || !clips->is_array()) throw ContentRecordError("the metadata has no \"Sound\".\"AudioClips\"");
    return *clips;
}

std::shared_ptr<AudioMetaData> ReadClip(const engine::Json& clip, float volume, bool& hasProperties) {
    auto data = std::make_shared<AudioMetaData>();
    data->ClipName = Text(clip, "ClipName");
    data->Name = Text(clip, "Name");
    data->DisplayName = Text(clip, "DisplayName");
    data->Type = Text(clip, "Type");
    data->Animation = Text(clip, "Animation");
    const engine::Json* properties = Member(clip, "Properties");
    hasProperties = properties != nullptr;
    // A clip without "Properties" is valid and keeps zeros, the given volume unused. An empty
    // "Properties" object throws at "Intro".
    if (!properties) return data;
    const engine::Json& p = *properties;
    data->Priority = Number(p, "Priority");
    data->Pitch = Number(p, "Pitch");
    data->Volume = volume;
    data->Intro = StrictBool(p, "Intro");
    data->Loop = StrictBool(p, "Loop");
    data->BeatMatch = StrictBool(p, "BeatMatch");
    data->BeatsPerMinute = Number(p, "BeatsPerMinute");
    data->Bars = Number(p, "Bars");
    data->BeatsPerBar = Number(p, "BeatsPerBar");
    data->ExtraBeats = Number(p, "ExtraBeats");
    return data;
}

} // namespace qv::audio_meta
