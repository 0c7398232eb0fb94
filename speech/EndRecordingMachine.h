#pragma once
// Finishes a recording: the device's phonemes and calibration, then the recorded WAV moves to its
// destination. Without a usable recording it aborts in place.
#include "speech/RecordingMachineBase.h"

namespace qv {

class EndRecordingMachine : public RecordingMachineBase {
public:
    explicit EndRecordingMachine(std::int32_t recordLengthMS) : RecordingMachineBase(recordLengthMS) {}

    void EnterState() override;
    // Reports the length, unless an abort reported 0.
    void ExitState() override;
    std::shared_ptr<RecordingMachineBase> HandleState() override;
    void Abort(const qv::AbortMessage& abortMessage, bool forceAbort) override;
    void Stop() override {}
};

} // namespace qv
