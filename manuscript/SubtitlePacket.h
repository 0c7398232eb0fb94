#pragma once
#include <cstdint>
#include <string>

namespace qv {

// One subtitle cue; start and duration in milliseconds.
struct SubtitlePacket {
    std::int32_t index = 0;
    std::string subtitle;
    std::int32_t pts = 0;
    std::int32_t duration = 0;
};

} // namespace qv
