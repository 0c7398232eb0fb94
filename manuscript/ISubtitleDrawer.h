#pragma once
// What the timeline needs of a subtitle drawer; the renderer's drawers implement it.
#include "manuscript/SubtitlePacket.h"

#include <cstdint>
#include <vector>

namespace qv {

class ISubtitleDrawer {
public:
    virtual ~ISubtitleDrawer() = default;
    virtual void ClearSubtitle() = 0;
    virtual void SetSubtitle(const std::vector<SubtitlePacket>& subtitles, std::int32_t startTimeMS) = 0;
    virtual void UpdateSubtitle(std::int32_t currentTimeMS) = 0;
};

} // namespace qv
