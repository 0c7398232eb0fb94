/*
 * Turns the platform's voice list from JSON text into VoiceInfo objects.
 */
#include "speech/NativeTTSWrapper.h"

#include "engine/JsonParse.h"
#include "engine/Log.h"

namespace qv {

std::vector<VoiceInfo> NativeTTSWrapper::ParseVoiceJSON(const std::string& json) {
    std::vector<VoiceInfo> voices;
    const engine::Json list = engine::ParseJson(json, false);
    if (!list.is_array()) {
        engine::Log::Warning("NativeTTSWrapper: the voice list is not a JSON array");
        return voices;
    }
    for (const auto& entry : list) {
        if (voices.size() >= MAX_VOICES) break;
        // Elements are not checked here: VoiceInfo's constructor gets each one as it stands,
        // object or not.
        voices.emplace_back(entry);
    }
    return voices;
}

} // namespace qv
