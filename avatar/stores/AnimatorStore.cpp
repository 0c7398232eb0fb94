/*
 * Records an animator's controller, culling mode, parameters and layer 0 state on construction,
 * optionally strips the animator for the time between, and puts everything back in Dispose.
 * Parameter values keep their type in a variant, which later picks the matching setter. A second
 * Dispose does nothing.
 */
#include "avatar/stores/AnimatorStore.h"

#include "engine/AnimatorController.h"

namespace qv {

AnimatorStore::AnimatorStore(engine::Animator* animator, bool reset) : m_animator(animator) {
    if (animator == nullptr) return;
    oldAnimatorController = animator->SharedController();
    oldAnimatorCullingMode = animator->CullingMode();
    // An animator that is inactive here leaves the list and the state empty, so Dispose then
    // restores just the controller and culling mode values.
    if (oldAnimatorController && animator->IsActiveAndEnabled()) {
        using Type = engine::AnimatorControllerParameterType;
        for (const auto& parameter : oldAnimatorController->parameters) {
            switch (parameter.type) {
            case Type::Float: parameters.push_back({parameter.nameHash, animator->GetFloat(parameter.nameHash)}); break;
            case Type::Int: parameters.push_back({parameter.nameHash, animator->GetInteger(parameter.nameHash)}); break;
            case Type::Bool: parameters.push_back({parameter.nameHash, animator->GetBool(parameter.nameHash)}); break;
            default: break; // triggers are not recorded
            }
        }
        animationState = animator->GetCurrentAnimatorStateInfo(0);
    }
    // Comes after the recording, because the parameters and state are read through the controller
    // that is removed here.
    if (reset) {
        animator->SetController(nullptr);
        animator->SetCullingMode(engine::AnimatorCullingMode::AlwaysAnimate);
    }
}

void AnimatorStore::Dispose() {
    if (closed_) return;
    closed_ = true;
    engine::Animator* animator = m_animator.Get();
    if (animator == nullptr) return;
    // The controller goes back first, since the parameters and the state below belong to it.
    if (animator->SharedController() != oldAnimatorController) animator->SetController(oldAnimatorController);
    if (oldAnimatorController && animator->IsActiveAndEnabled()) {
        for (const auto& parameter : parameters) {
            if (const float* f = std::get_if<float>(&parameter.value)) animator->SetFloat(parameter.nameHash, *f);
            else if (const int* i = std::get_if<int>(&parameter.value)) animator->SetInteger(parameter.nameHash, *i);
            else animator->SetBool(parameter.nameHash, std::get<bool>(parameter.value));
        }
        if (animationState) animator->Play(animationState->shortNameHash, 0, animationState->normalizedTime);
        // A zero step evaluates the restored state at once without advancing time; the culling
        // mode follows it, so after a reset this evaluation still runs under AlwaysAnimate.
        animator->Update(0.0f);
    }
    animator->SetCullingMode(oldAnimatorCullingMode);
}

} // namespace qv
