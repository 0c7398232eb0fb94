#pragma once
// The first state of a recording: checks the length and prepares the device.
#include "speech/RecordingMachineBase.h"

namespace qv {

class BeginRecordingMachine : public RecordingMachineBase {
public:
    explicit BeginRecordingMachine(std::int32_t recordLengthMS) : RecordingMachineBase(recordLengthMS) {}

    void EnterState() override;
    void ExitState() override {}
    std::shared_ptr<RecordingMachineBase> HandleState() override;
    void Stop() override {}
};

} // namespace qv
