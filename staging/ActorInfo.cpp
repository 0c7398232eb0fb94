/*
 * Sets up an actor's animator and drives the walk cycle of an actor registered as walking.
 * PrepareActor switches the animator on and stamps the time; the walking triggers act on the
 * animator passed to them and do nothing for a standing actor. Both start the cycle at the same
 * halved offset, so that legs and body begin at the same point of it.
 */
#include "staging/ActorInfo.h"

#include "staging/IAdditiveAnimation.h"
#include "speech/IFacialAnimation.h"
#include "staging/ILookAtAnimation.h"

#include "engine/Animator.h"
#include "engine/Object.h"
#include "manuscript/RenderTime.h"

namespace qv {

ActorInfo::ActorInfo(engine::Object* actor, engine::Animator* animator, std::string actorID, bool isWalking,
                     float walkingOffset)
    : Actor(actor), Anim(animator), ActorID(std::move(actorID)), IsWalking(isWalking),
      walkingOffset(walkingOffset * 0.5f) {
    if (actor != nullptr) {
        FacialAnimationComponent = actor->GetComponent<IFacialAnimation>();
        LookatComponent = actor->GetComponent<ILookAtAnimation>();
        AdditiveAnimationComponent = actor->GetComponent<IAdditiveAnimation>();
    }
    if (animator != nullptr) {
        animator->SetApplyRootMotion(false);
        animator->SetCullingMode(engine::AnimatorCullingMode::AlwaysAnimate);
    }
}

void ActorInfo::PrepareActor() {
    if (engine::Animator* animator = Anim.Get()) animator->SetEnabled(true);
    previousTimeMS = RenderTime::GetCurrentTimeMS();
}

void ActorInfo::TriggerAdditiveAnimations(engine::Animator* animator) {
    if (IAdditiveAnimation* additive = AdditiveAnimationComponent.Get()) additive->EnableAdditiveAnimation(animator);
}

void ActorInfo::TriggerWalkingLowerBody(engine::Animator* animator) {
    if (!IsWalking || animator == nullptr) return;
    animator->SetLayerWeight(WALK_LEGS_LAYER, 1.0f);
    // Play restarts a state at the given offset, so a layer already in the cycle is left alone;
    // otherwise the legs would jump back on each call.
    if (!animator->GetCurrentAnimatorStateInfo(WALK_LEGS_LAYER).IsName(WALKING_STATE)) {
        animator->Play(WALKING_STATE, WALK_LEGS_LAYER, walkingOffset);
    }
}

void ActorInfo::TriggerWalkingUpperBody(engine::Animator* animator, std::string_view targetState, bool crossFade) {
    if (!IsWalking || animator == nullptr) return;
    const bool bodyWalks = animator->GetCurrentAnimatorStateInfo(WALK_BODY_LAYER).IsName(WALKING_STATE);
    // A body already walking keeps its cycle, cross-fade or not. Otherwise the cycle starts at
    // once or fades in. The target state below is faded in even when crossFade is false.
    if (!crossFade || bodyWalks) {
        if (!bodyWalks) animator->Play(WALKING_STATE, WALK_BODY_LAYER, walkingOffset);
    } else {
        animator->CrossFade(WALKING_STATE, WALK_CROSSFADE, WALK_BODY_LAYER, walkingOffset);
    }
    if (!targetState.empty()) animator->CrossFade(targetState, WALK_CROSSFADE, UPPER_BODY_LAYER, walkingOffset);
}

} // namespace qv
