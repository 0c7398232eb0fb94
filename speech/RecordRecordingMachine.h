#pragma once
// Records frame by frame until stopped or at the maximum length; the live lip sync runs from the
// device's Update here.
#include "speech/RecordingMachineBase.h"

namespace qv {

class RecordRecordingMachine : public RecordingMachineBase {
public:
    explicit RecordRecordingMachine(std::int32_t recordLengthMS) : RecordingMachineBase(recordLengthMS) {}

    void EnterState() override;
    // Stops and releases the recorder, once.
    void ExitState() override;
    std::shared_ptr<RecordingMachineBase> HandleState() override;
    // With force the recorder stops at once.
    void Abort(const qv::AbortMessage& abortMessage, bool forceAbort) override;
    void Stop() override { isDonePlaying = true; }

    bool IsRecording() const { return isRecording; }
    std::int32_t RecordingTimer() const { return recordingTimer; }

private:
    bool isRecording = false;
    std::int32_t recordingTimer = 0;
    bool isDonePlaying = false;
};

} // namespace qv
