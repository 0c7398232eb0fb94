#pragma once
// What the stage needs of an actor's face player, a component on the actor's object. The
// animation commands run as routines on that component, so stopping its routines ends the
// actor's current command.
namespace qv {

class IFacialAnimation {
public:
    virtual ~IFacialAnimation() = default;
    // Playing speed of the clips it plays.
    virtual void SetSpeed(float speed) = 0;
};

} // namespace qv
