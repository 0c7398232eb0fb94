/*
 * Fills a voice's description from a device's JSON or from ready-made strings, replacing absent or
 * non-text JSON values with a fallback.
 */
#include "speech/VoiceInfo.h"

namespace qv {
namespace {

std::string Text(const engine::Json& object, const char* key, const char* fallback) {
    if (!object.is_object()) return fallback;
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string(fallback);
}

} // namespace

// niceName_ copies voiceId_, which works because voiceId_ is declared, and so initialised, first.
VoiceInfo::VoiceInfo(const engine::Json& deviceVoice)
    : voiceId_(Text(deviceVoice, "name", "")), niceName_(voiceId_), language_(Text(deviceVoice, "language", "")),
      engineName_(Text(deviceVoice, "engine", "")), gender_(Text(deviceVoice, "gender", "neutral")) {}

VoiceInfo::VoiceInfo(std::string id, std::string language, std::string gender, std::string niceName)
    : voiceId_(std::move(id)), niceName_(std::move(niceName)), language_(std::move(language)), gender_(std::move(gender)) {}

} // namespace qv
