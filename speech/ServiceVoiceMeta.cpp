/*
 * Combines a service's voice with the root meta into one JSON object, tolerating root entries that
 * are absent.
 */
#include "speech/ServiceVoiceMeta.h"

namespace qv {
namespace {

// Gives null for a non-object too, so lookups chain without checks: with no "sampletexts", the
// second lookup in SampleText finds null and the default text is used.
engine::Json Member(const engine::Json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(key);
    return it != object.end() ? *it : engine::Json(nullptr);
}

} // namespace

// Without a "-", find gives npos and substr keeps everything: "en-US" becomes "en", "en" stays
// "en".
std::string ServiceVoiceMeta::LanguagePrefix(const std::string& language) { return language.substr(0, language.find('-')); }

std::string ServiceVoiceMeta::SampleText(const engine::Json& rootMeta, const std::string& language) {
    const engine::Json texts = Member(rootMeta, "sampletexts");
    const engine::Json text = Member(texts, LanguagePrefix(language).c_str());
    return text.is_string() ? text.get<std::string>() : std::string("How do I sound?");
}

engine::Json ServiceVoiceMeta::Build(const VoiceInfo& voice, const std::string& name, const engine::Json& rootMeta) {
    engine::Json meta = engine::Json::object();
    meta["id"] = voice.voiceId();
    meta["gender"] = voice.gender();
    meta["language"] = voice.language();
    meta["sampletext"] = SampleText(rootMeta, voice.language());
    meta["name"] = name;
    meta["checksum"] = 0;
    meta["variations"] = Member(rootMeta, "variations");
    meta["icon"] = Member(rootMeta, "icon");
    return meta;
}

} // namespace qv
