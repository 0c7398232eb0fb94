#pragma once
// What the stage needs of an actor's additive animation, a component on the actor's object.
namespace engine {
class Animator;
}

namespace qv {

class IAdditiveAnimation {
public:
    virtual ~IAdditiveAnimation() = default;
    // Layers 5 and 6 at full weight, each in the configured additive state.
    virtual void EnableAdditiveAnimation(engine::Animator* animator) = 0;
};

} // namespace qv
