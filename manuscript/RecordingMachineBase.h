#pragma once
// One state of a voice recording; the speech subsystem supplies the states.
#include <memory>

namespace qv {

class RecordingMachineBase {
public:
    virtual ~RecordingMachineBase() = default;
    virtual void EnterState() = 0;
    virtual void ExitState() = 0;
    // Called once per frame; the next state, or none to stay.
    virtual std::shared_ptr<RecordingMachineBase> HandleState() = 0;
    // Asks the machine to end the recording.
    virtual void Stop() = 0;
};

using RecordingStatePtr = std::shared_ptr<RecordingMachineBase>;

} // namespace qv
