#pragma once
// A permanent additive animation of an actor, a component on its object: a named animator state
// played additively on layers 5 and 6 whenever a dialogue or idle command starts or previews.
#include "engine/Component.h"
#include "staging/IAdditiveAnimation.h"

#include <string>

namespace qv {

class AdditiveAnimation : public engine::Component, public IAdditiveAnimation {
public:
    static constexpr int FIRST_LAYER = 5;
    static constexpr int SECOND_LAYER = 6;

    std::string AdditiveAnimationName;

    void Initialize(std::string name) { AdditiveAnimationName = std::move(name); }
    // Both layers at full weight; a layer not yet in the state plays it at normalised time 0.1.
    void EnableAdditiveAnimation(engine::Animator* animator) override;
};

} // namespace qv
