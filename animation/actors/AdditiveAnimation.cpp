/*
 * Switches on an actor's additive state on both of its layers.
 */
#include "animation/actors/AdditiveAnimation.h"

#include "engine/Animator.h"

namespace qv {

void AdditiveAnimation::EnableAdditiveAnimation(engine::Animator* animator) {
    if (animator == nullptr) return;
    for (int layer : {FIRST_LAYER, SECOND_LAYER}) {
        animator->SetLayerWeight(layer, 1.0f);
        // Restarting only when needed keeps a running state from jumping back to 0.1 with each new
        // command.
        if (!animator->GetCurrentAnimatorStateInfo(layer).IsName(AdditiveAnimationName)) {
            animator->Play(AdditiveAnimationName, layer, 0.1f);
        }
    }
}

} // namespace qv
