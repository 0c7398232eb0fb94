/*
 * Checks the requested length and the device, prepares the device and signals the start.
 * HandleState then chooses the next state from abortRecording, so EnterState has to run before it.
 */
#include "speech/BeginRecordingMachine.h"

#include "speech/InvalidRecordingMachine.h"
#include "speech/RecordRecordingMachine.h"

namespace qv {

void BeginRecordingMachine::EnterState() {
    // A length of exactly MAX_RECORD_LENGTH is still accepted.
    if (recordLengthMS > MAX_RECORD_LENGTH) {
        Abort(qv::AbortMessage("Recording is too long. Keep it below " +
                                   FloatText(static_cast<float>(MAX_RECORD_LENGTH) / 1000.0f) + " seconds.",
                               true, true),
              false);
        return;
    }
    if (Device == nullptr) {
        Abort(qv::AbortMessage(NoSoundMessage, true, true), false);
        return;
    }
    // The device is prepared first, so StartRecording's receiver is told only once
    // InitializeRecording has returned.
    Device->InitializeRecording(CalibrationFilePath);
    if (StartRecording) StartRecording();
}

std::shared_ptr<RecordingMachineBase> BeginRecordingMachine::HandleState() {
    if (abortRecording) return Next<InvalidRecordingMachine>(AbortMessage);
    return Next<RecordRecordingMachine>(recordLengthMS);
}

} // namespace qv
