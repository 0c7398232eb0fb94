#pragma once
// The end of a recording that was aborted: nothing is kept.
#include "speech/RecordingMachineBase.h"

namespace qv {

class InvalidRecordingMachine : public RecordingMachineBase {
public:
    explicit InvalidRecordingMachine(const qv::AbortMessage& abortMessage) { AbortMessage = abortMessage; }

    void EnterState() override;
    void ExitState() override { CallStop(0); }
    std::shared_ptr<RecordingMachineBase> HandleState() override { return nullptr; }
    // Keeps the message; the recording has already ended.
    void Abort(const qv::AbortMessage& abortMessage, bool /*forceAbort*/) override { AbortMessage = abortMessage; }
    void Stop() override {}
};

} // namespace qv
