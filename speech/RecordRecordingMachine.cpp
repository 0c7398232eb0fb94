/*
 * Runs the recorder while a recording is in progress. EnterState starts the device, HandleState
 * drives it and counts the time, and ExitState releases it.
 */
#include "speech/RecordRecordingMachine.h"

#include "engine/Log.h"
#include "engine/Time.h"
#include "host/helpers/MathHelp.h"
#include "speech/EndRecordingMachine.h"
#include "speech/InvalidRecordingMachine.h"

namespace qv {

void RecordRecordingMachine::EnterState() {
    if (Device == nullptr) {
        // Nothing is recording yet, so no forced stop is needed; the next HandleState moves to the
        // invalid state.
        Abort(qv::AbortMessage(NoSoundMessage, true, true), false);
        return;
    }
    isRecording = true;
    Device->StartRecording(TempWaveFilePath);
}

std::shared_ptr<RecordingMachineBase> RecordRecordingMachine::HandleState() {
    // Checked before the device is used, because after a failed EnterState it is null.
    if (abortRecording) return Next<InvalidRecordingMachine>(AbortMessage);
    Device->Update();
    // The limit is tested before the frame is added, so the length can pass it by a frame: 599990
    // plus 16 gives 600006, and the next call ends.
    if (!isDonePlaying && recordingTimer <= MAX_RECORD_LENGTH) {
        recordingTimer += MathHelp::ConvertTimeToMS(engine::Time::DeltaTime());
        return nullptr;
    }
    engine::Log::Info("RecordingMachineBase endRecord = new EndRecordingMachine (this.recordingTimer); " +
                      std::to_string(recordingTimer));
    return Next<EndRecordingMachine>(recordingTimer);
}

void RecordRecordingMachine::ExitState() {
    if (!isRecording) return;
    isRecording = false;
    Device->StopRecording();
    Device->DestroyRecording();
}

void RecordRecordingMachine::Abort(const qv::AbortMessage& abortMessage, bool forceAbort) {
    RecordingMachineBase::Abort(abortMessage, forceAbort);
    if (forceAbort) ExitState();
}

} // namespace qv
