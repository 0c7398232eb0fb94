#pragma once
// What the timeline needs of a subtitle drawer; the renderer's drawers implement it.
#include "manuscript/SubtitleEncoding.h"
#include "manuscript/SubtitlePacket.h"

#include "host/screen/AspectRatio.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qv {

class ISubtitleDrawer {
public:
    virtual ~ISubtitleDrawer() = default;
    // Display on or off; the text shown is emptied either way.
    virtual void ToggleDrawer(bool /*toggle*/) {}
    virtual void SetEncoding(SubtitleEncoding /*encoding*/) {}
    virtual void ClearSubtitle() = 0;
    virtual void SetSubtitle(const std::vector<SubtitlePacket>& subtitles, std::int32_t startTimeMS) = 0;
    virtual void UpdateSubtitle(std::int32_t currentTimeMS) = 0;
    virtual void StartSubtitleExporter() {}
    // The path of the file written, or none when the drawer writes no file.
    virtual std::optional<std::string> StopSubtitleExporter() { return std::nullopt; }
    virtual void SetAspectRatio(AspectRatio /*aspect*/) {}
};

} // namespace qv
