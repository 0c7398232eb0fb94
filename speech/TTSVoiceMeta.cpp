/*
 * Turns the audio layout into a small JSON object and back, accepting only text that has all three
 * fields as integers.
 */
#include "speech/TTSVoiceMeta.h"
#include "engine/JsonParse.h"

namespace qv {

std::string TTSVoiceMeta::ToJson() const {
    engine::Json j = {{"audioFormat", audioFormat}, {"channels", channels}, {"sampleRate", sampleRate}};
    return j.dump();
}

std::optional<TTSVoiceMeta> TTSVoiceMeta::FromJson(const std::string& text) {
    const engine::Json j = engine::ParseJson(text, false);
    if (!j.is_object()) return std::nullopt;
    TTSVoiceMeta meta;
    // Pairs each key with the member it fills; one bad field, such as "44100" in quotes, rejects
    // the whole object, while extra keys are ignored.
    for (auto [key, field] : {std::pair{"audioFormat", &meta.audioFormat}, std::pair{"channels", &meta.channels},
                              std::pair{"sampleRate", &meta.sampleRate}}) {
        const auto it = j.find(key);
        if (it == j.end() || !it->is_number_integer()) return std::nullopt;
        *field = it->get<int>();
    }
    return meta;
}

} // namespace qv
