/*
 * Starts a recording on entry and stops it on exit, with the member index as the link between the
 * two. EnterState tests the container, its instruction, and then access and playback together; the
 * first test that fails picks the message, and the refusal feeds Edit.
 */
#include "manuscript/ManuscriptVoiceRecordState.h"

#include "manuscript/IManuscriptStateHost.h"
#include "manuscript/Manuscript.h"
#include "manuscript/ManuscriptManager.h"
#include "manuscript/InstructionBase.h"
#include "manuscript/PlayableContainer.h"

#include "engine/Log.h"

namespace qv {
void ManuscriptVoiceRecordState::EnterState(StatePromise promise, const engine::Json&, const engine::Json& arguments) {
    index = IntArgument(arguments, 0, -1);
    const bool microphoneGranted = BoolArgument(arguments, 1, false);
    const bool calibrating = BoolArgument(arguments, 2, false);
    const bool useTextLength = BoolArgument(arguments, 3, true);

    std::string message;
    const PlayableContainerPtr container = manager->GetContainerAtIndex(index);
    if (!container) {
        message = "Could not record voice, make sure the character is available.";
    } else if (!container->instruction) {
        message = "You need to write something before recording";
    } else if (microphoneGranted && !manager->IsPlaybackRunning() && index != -1) {
        // Takes over the promise, so control must leave before the Reject below.
        manager->StartRecodingVoice(index, useTextLength, calibrating, manager->GetActiveSubtitleDrawer(),
                                    StatusAnswer(std::move(promise)));
        return;
    } else {
        message = "No microphone access";
    }
    Reject(promise, DisplayError(message));
    Feed(ManuscriptAction::Edit);
}

// Stops by the index stored on entry, without testing whether a recording was started.
void ManuscriptVoiceRecordState::ExitState() {
    engine::Log::Info("StopRecordingVoice in ExitState");
    manager->StopRecordingVoice(index);
}

} // namespace qv
