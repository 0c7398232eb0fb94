// Playing the open manuscript: from the selection to the end, or one index alone.
#include "manuscript/Manuscript.h"

#include "manuscript/IPlaybackAnimation.h"
#include "manuscript/ISubtitleDrawer.h"
#include "manuscript/InstructionTrack.h"
#include "manuscript/Playhead.h"

namespace qv {

Playhead* Manuscript::GetPlayhead() const { return playhead.Get(); }

std::int32_t Manuscript::StartTimeOf(std::int32_t index) const {
    if (!mainTrack || index < 0 || index >= TrackLength()) return 0;
    return mainTrack->GetStartTime(index);
}

void Manuscript::StartPlayback(bool /*isSharingExport*/, ISubtitleDrawer* subtitleDrawer, PlayHeadCallback progress) {
    StartRoutine(PlaybackController(subtitleDrawer, std::move(progress)));
}

void Manuscript::PlayInstructionAtIndex(std::int32_t index, ISubtitleDrawer* subtitleDrawer, bool playBackgroundTracks) {
    StartRoutine(PlayInstructionWithIndex(index, subtitleDrawer, playBackgroundTracks));
}

void Manuscript::StopPlayback() {
    if (!IsPlaybackRunning) return;
    if (IPlaybackAnimation* animation = IPlaybackAnimation::Current()) animation->StopPlaying();
    IsPlaybackStopping = true;
}

engine::Routine Manuscript::PlaybackController(engine::Ref<ISubtitleDrawer> subtitleDrawer, PlayHeadCallback progress) {
    // Edits the page sent before Play come first: a selection still queued is where Play starts.
    while (IsUpdating || !manuscriptActionQueue.empty()) co_await engine::NextFrame{};
    if (IsPlaybackRunning || IsPlaybackStopping || !playhead) co_return;

    std::int32_t indexToSelect = SelectedIndex;
    IsPlaybackRunning = true;
    IsPlaybackStopping = false;
    if (IPlaybackAnimation* animation = IPlaybackAnimation::Current()) {
        animation->StartPlaying();
        animation->SetSelectedInstructionIndex(SelectedIndex);
    }
    playhead->Initialize(SelectedIndex, TrackLength() - 1, mainTrack.get(), &CameraActions, &FilterActions);
    if (progress) progress(PlayHeadState::Started, SelectedIndex);

    const PlayHeadCallback relay = [&indexToSelect, progress](PlayHeadState state, std::int32_t index) {
        indexToSelect = index;
        if (progress) progress(state, index);
    };
    // A failing instruction ends playback like a stop, so the flags and the selection come back.
    bool failed = false;
    engine::Routine play = playhead->Play(subtitleDrawer, relay, true);
    // The play routine runs on the playhead: once that is destroyed it is not stepped again.
    while (playhead && StepReporting(play, failed)) {
        if (IsPlaybackStopping && playhead) playhead->SetPlayheadRunning(false);
        co_await engine::NextFrame{};
    }
    if (failed && playhead) playhead->Stop();

    // Looked up again: the manager that started may have been destroyed while playing.
    if (IPlaybackAnimation* animation = IPlaybackAnimation::Current()) animation->StopPlaying();
    IsPlaybackRunning = false;
    IsPlaybackStopping = false;
    if (indexToSelect + 1 == TrackLength()) indexToSelect = SelectedIndex;
    if (progress) progress(PlayHeadState::Stopped, indexToSelect);
    engine::Routine select = SelectInstruction(indexToSelect, CurrentSubtitleDrawer());
    while (select.Advance()) co_await engine::NextFrame{};
}

engine::Routine Manuscript::PlayInstructionWithIndex(std::int32_t index, engine::Ref<ISubtitleDrawer> subtitleDrawer,
                                                     bool playBackgroundTracks) {
    while (IsUpdating) co_await engine::NextFrame{};
    if (!playhead) co_return;
    playhead->Initialize(index, index, mainTrack.get(), &CameraActions, &FilterActions);
    engine::Routine play = playhead->Play(subtitleDrawer, nullptr, playBackgroundTracks);
    IsPlaybackRunning = true;
    IsPlaybackStopping = false;
    bool failed = false;
    while (playhead && StepReporting(play, failed)) {
        if (IsPlaybackStopping && playhead) {
            playhead->SetPlayheadRunning(false);
            playhead->Stop();
        }
        co_await engine::NextFrame{};
    }
    if (failed && playhead) playhead->Stop();
    IsPlaybackStopping = false;
    IsUpdating = true;
    IsPlaybackRunning = false;
    engine::Routine select = SelectInstruction(SelectedIndex, CurrentSubtitleDrawer());
    while (StepReporting(select, failed)) co_await engine::NextFrame{};
    IsUpdating = false;
}

} // namespace qv
