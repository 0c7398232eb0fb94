#include "manuscript/Playhead.h"

#include "manuscript/ISubtitleDrawer.h"
#include "manuscript/RenderTime.h"

#include <algorithm>

namespace qv {
namespace {

// The list's own handle of an action it holds (the override search answers with plain pointers).
CameraActionPtr Shared(const CameraActionList& list, const CameraActionBase* action) {
    for (const CameraActionPtr& held : list) {
        if (held.get() == action) return held;
    }
    return nullptr;
}

} // namespace

void Playhead::Initialize(std::int32_t startIndex_, std::int32_t stopIndex_, InstructionTrack* mainTrack_,
                          const CameraActionList* cameraActions_, const FilterActionList* filterActions_) {
    startIndex = startIndex_;
    stopIndex = stopIndex_;
    mainTrack = mainTrack_;
    cameraActions = cameraActions_;
    filterActions = filterActions_;
}

void Playhead::SetPlayheadRunning(bool /*running*/) { isPlayheadRunning = false; }

void Playhead::Stop() {
    if (!mainTrack) return;
    mainTrack->StopTrack();
    for (const auto& sub : mainTrack->SubTracks()) sub->StopTrack();
}

engine::Routine Playhead::Play(engine::Ref<ISubtitleDrawer> subtitleDrawer, PlayHeadCallback progress, bool playBackgroundTracks) {
    std::int32_t current = startIndex;
    isPlayheadRunning = true;
    InstructionTrack* main = mainTrack;
    if (!main || current < 0 || current >= main->GetNumberOfContainersInTrack()) {
        isPlayheadRunning = false;
        Stop();
        co_return;
    }

    InstructionTrack* active = main->FindForegroundTrackByIndex(current);
    std::int32_t currentTimeMS = (active ? active : main)->GetStartTime(current);
    std::int32_t previousTimeMS = currentTimeMS;
    RenderTime::SetCurrentTimeMS(currentTimeMS);
    // Held, not borrowed: an edit during playback may replace the actions in the list.
    CameraActionPtr previousAction;

    while (isPlayheadRunning && cameraActions && !cameraActions->empty()) {
        // An edit during playback may have shortened the timeline.
        if (current >= main->GetNumberOfContainersInTrack()) break;
        const auto position = static_cast<std::size_t>(current);
        // An edit cannot reach the lists while playing, but an index without an action is
        // still played, without a camera.
        CameraActionPtr action = position < cameraActions->size() ? (*cameraActions)[position] : nullptr;
        CameraActionPtr selectedAction = action;
        std::int32_t cameraOffsetMS = 0;
        if (action) {
            if (CameraActionBase* override = CameraActionBase::FindActiveCameraOverride(action.get(), action->GetStartTimeMS())) {
                if (CameraActionPtr held = Shared(*cameraActions, override)) {
                    cameraOffsetMS = action->GetStartTimeMS() - override->GetStartTimeMS();
                    selectedAction = std::move(held);
                }
            }
        }
        if (filterActions && position < filterActions->size()) {
            FilterActionBase::ToggleFilterIfNeeded(FilterActionBase::GetLastOverride(*filterActions, position),
                                                   (*filterActions)[position].get());
        }

        active = main->FindForegroundTrackByIndex(current);
        if (playBackgroundTracks) {
            std::vector<InstructionTrack*> background;
            main->FindBackgroundTracksInHierarchyByIndex(current, currentTimeMS, background);
            for (InstructionTrack* track : background) track->PlayBackground(current, currentTimeMS);
        }

        if (active) {
            active->Activate(true);
            engine::Routine foreground = active->PlayForeground(current, currentTimeMS, cameraOffsetMS, previousAction,
                                                                selectedAction, subtitleDrawer, progress);
            for (;;) {
                // One step per frame whatever the foreground routine waits for.
                const bool goesOn = foreground.Advance();
                // The frame in which the instruction ends counts too: the next index then starts
                // at the clock's time, which is its own start time, not a frame before it.
                const std::int32_t nowMS = RenderTime::GetCurrentTimeMS();
                currentTimeMS += nowMS - previousTimeMS;
                previousTimeMS = nowMS;
                if (!goesOn || !isPlayheadRunning) break;
                co_await engine::NextFrame{};
            }
            active->Activate(false);
        }

        previousAction = selectedAction;
        if (current < stopIndex && current + 1 < main->GetNumberOfContainersInTrack()) {
            ++current;
        } else {
            break;
        }
    }
    // Sounds play on in the background after the last index, until the last of them has ended
    // (or playback is stopped).
    if (isPlayheadRunning && playBackgroundTracks) {
        const std::int32_t soundsEndMS = InstructionTrack::SoundsEndMS(main, std::min(stopIndex, main->GetNumberOfContainersInTrack() - 1));
        while (isPlayheadRunning && currentTimeMS < soundsEndMS) {
            co_await engine::NextFrame{};
            const std::int32_t nowMS = RenderTime::GetCurrentTimeMS();
            currentTimeMS += nowMS - previousTimeMS;
            previousTimeMS = nowMS;
        }
    }
    isPlayheadRunning = false;
    Stop();
}

} // namespace qv
