#pragma once
// How a cached line's audio is laid out, stored beside it as {"audioFormat","channels","sampleRate"}.
#include "engine/Json.h"

#include <optional>
#include <string>

namespace qv {

struct TTSVoiceMeta {
    int audioFormat = 0; // a TTSSampleFormat code
    int channels = 0;
    int sampleRate = 0;

    // Without indentation.
    std::string ToJson() const;
    // Nothing for text that is not such an object.
    static std::optional<TTSVoiceMeta> FromJson(const std::string& text);
};

} // namespace qv
