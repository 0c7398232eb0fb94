/*
 * Turns the device's result into a kept WAV or an abort. EnterState processes the recording,
 * copies the temporary WAV to its destination and then deletes the temporary one, whatever the
 * outcome. HandleState returns the invalid state after an abort and otherwise null, as no state
 * follows this one.
 */
#include "speech/EndRecordingMachine.h"

#include "engine/Log.h"
#include "speech/InvalidRecordingMachine.h"

namespace qv {

void EndRecordingMachine::EnterState() {
    // Without a device the status is Error, which takes the same path as an unusable recording.
    RecordingStatus = Device != nullptr ? Device->ProcessRecording(TempWaveFilePath) : qv::RecordingStatus::Error;
    if (!IsUsableRecording(RecordingStatus)) {
        Abort(qv::AbortMessage(NoSoundMessage, true, true), false);
    } else if (!TempWaveFilePath || !TempWaveFilePath->Exists() || !WaveFilePath) {
        // The phonemes were heard but the sound is gone: nothing to keep.
        engine::Log::Error("EndRecordingMachine: the recorded WAV is missing");
        RecordingStatus = qv::RecordingStatus::Error;
        Abort(qv::AbortMessage(NoSoundMessage, true, true), false);
    } else {
        try {
            // CopyFile can throw; catching it here lets a failed copy end as an abort and still
            // reach DeleteTempWave.
            TempWaveFilePath->CopyFile(*WaveFilePath);
        } catch (const std::exception& e) {
            engine::Log::Error("EndRecordingMachine: the recording could not be kept: " + std::string(e.what()));
            RecordingStatus = qv::RecordingStatus::Error;
            Abort(qv::AbortMessage(NoSoundMessage, true, true), false);
        }
    }
    DeleteTempWave();
}

void EndRecordingMachine::ExitState() { CallStop(recordLengthMS); }

std::shared_ptr<RecordingMachineBase> EndRecordingMachine::HandleState() {
    if (abortRecording) return Next<InvalidRecordingMachine>(AbortMessage);
    return nullptr;
}

void EndRecordingMachine::Abort(const qv::AbortMessage& abortMessage, bool forceAbort) {
    // The 0 goes out before the base class handles the abort, so ExitState's report of the full
    // length can only come second.
    CallStop(0);
    RecordingMachineBase::Abort(abortMessage, forceAbort);
}

} // namespace qv
