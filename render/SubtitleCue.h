#pragma once
// The cue shown at a time of a line: the first whose [pts, pts + duration) holds it.
#include "manuscript/SubtitlePacket.h"

#include <cstdint>
#include <vector>

namespace qv {

class SubtitleCue {
public:
    static const SubtitlePacket* At(const std::vector<SubtitlePacket>& cues, std::int32_t timeMS) {
        for (const SubtitlePacket& cue : cues) {
            if (timeMS >= cue.pts && static_cast<std::int64_t>(timeMS) < static_cast<std::int64_t>(cue.pts) + cue.duration) {
                return &cue;
            }
        }
        return nullptr;
    }
};

} // namespace qv
