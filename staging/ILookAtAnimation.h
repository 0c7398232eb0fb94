#pragma once
// What the stage needs of an actor's gaze player, a component on the actor's object.
#include <memory>

namespace qv {

class LookatBase;
using LookatCommandPtr = std::shared_ptr<LookatBase>;

class ILookAtAnimation {
public:
    virtual ~ILookAtAnimation() = default;
    // None ends the gaze; a command starts only when no gaze runs and it lasts 500 ms or more.
    virtual void TriggerLookat(const LookatCommandPtr& command) = 0;
    virtual bool IsLooking() const = 0;
    // The running gaze command; none when not looking.
    virtual LookatCommandPtr LookatCommand() const = 0;
};

} // namespace qv
