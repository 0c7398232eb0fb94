#pragma once
// Plays a run of manuscript indexes: per index its camera action and filter, the background
// tracks spanning the time and the foreground instruction, until that one is done. Its routine is
// stepped by the manuscript's playback routine once per frame.
#include "manuscript/CameraActionBase.h"
#include "manuscript/FilterActionBase.h"
#include "manuscript/InstructionTrack.h"

#include "engine/Component.h"
#include "engine/Routine.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace qv {

class ISubtitleDrawer;

using CameraActionList = std::vector<CameraActionPtr>;

class Playhead : public engine::Component {
public:
    // The lists are the manuscript's own, read as they stand while playing.
    void Initialize(std::int32_t startIndex, std::int32_t stopIndex, InstructionTrack* mainTrack,
                    const CameraActionList* cameraActions, const FilterActionList* filterActions);
    engine::Routine Play(engine::Ref<ISubtitleDrawer> subtitleDrawer, PlayHeadCallback progress, bool playBackgroundTracks);
    // Every caller stops: the routine ends after its next step.
    void SetPlayheadRunning(bool running);
    // The main track's playing instructions, then each direct sub-track's.
    void Stop();

    bool IsPlayheadRunning() const { return isPlayheadRunning; }
    std::int32_t StartIndex() const { return startIndex; }
    std::int32_t StopIndex() const { return stopIndex; }

private:
    std::int32_t startIndex = 0;
    std::int32_t stopIndex = 0;
    const CameraActionList* cameraActions = nullptr;
    const FilterActionList* filterActions = nullptr;
    bool isPlayheadRunning = false;
    InstructionTrack* mainTrack = nullptr;
};

} // namespace qv
