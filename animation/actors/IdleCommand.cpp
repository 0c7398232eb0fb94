#include "animation/actors/IdleCommand.h"

#include "animation/AnimationUtilities.h"
#include "animation/actors/ActorParts.h"
#include "animation/actors/PreviewCount.h"

namespace qv {

IdleCommand::IdleCommand(std::string actionID, std::string stance, FacialAnimationClipPtr clip, float offset,
                         bool isScene)
    : AnimationCommand(std::move(actionID), std::move(stance), std::move(clip), offset), isScene(isScene) {
    type = AnimationType::Idle;
    CreateStateName();
}

void IdleCommand::CreateStateName() {
    state = AnimationUtilities::BuildStateInfo(type, actionID, stance, InteractionAnimationType::Null, false);
}

engine::Routine IdleCommand::Execute(std::shared_ptr<ActorInfo> actor, const MetaInfoItem* meta) {
    const std::shared_ptr<AnimationCommand> keep = weak_from_this().lock();
    engine::Animator* animator = actor_parts::AnimatorOf(*actor);
    actor->TriggerAdditiveAnimations(animator);
    actor->TriggerWalkingLowerBody(animator);
    if (FacialAnimation* face = actor_parts::FaceOf(*actor)) {
        face->PlayFacialAnimation(facialClip, doTransition, FacialTransitionMS, PlayTimeMS(meta));
    }
    if (!resumeAnimation && animator != nullptr) {
        transitionTime = CalculateStateTransition(actor.get());
        for (int layer = 0; layer < layers; ++layer) {
            if (!doTransition || isScene) {
                animator->SetEnabled(true);
                animator->Play(state, layer, offset);
            } else {
                animator->CrossFade(state, transitionTime, layer, offset);
            }
        }
        actor->TriggerWalkingUpperBody(animator, {}, false);
    }
    co_await engine::NextFrame{};
}

engine::Routine IdleCommand::SetPreview(std::shared_ptr<ActorInfo> actor, const MetaInfoItem* meta) {
    const std::shared_ptr<AnimationCommand> keep = weak_from_this().lock();
    engine::Animator* animator = actor_parts::AnimatorOf(*actor);
    if (animator == nullptr) co_return;
    PreviewCount counted;
    animator->SetEnabled(true);
    actor->TriggerAdditiveAnimations(animator);
    actor->TriggerWalkingLowerBody(animator);
    if (FacialAnimation* face = actor_parts::FaceOf(*actor)) face->PreviewFacialAnimation(facialClip, PlayTimeMS(meta));
    for (int layer = 0; layer < 2; ++layer) animator->Play(state, layer, offset);
    co_await engine::EndOfFrame{};
    co_await WaitForState(actor, state);
    co_await FreezePose(actor, state, offset, true);
}

} // namespace qv
