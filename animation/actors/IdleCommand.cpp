/*
 * Plays or previews an idle state on an actor's body. The constructor fixes the state name,
 * Execute starts face and body and then yields one frame, and SetPreview waits for the state
 * before freezing its pose.
 */
#include "animation/actors/IdleCommand.h"

#include "animation/AnimationUtilities.h"
#include "animation/actors/ActorParts.h"
#include "animation/actors/PreviewCount.h"

namespace qv {

IdleCommand::IdleCommand(std::string actionID, std::string stance, FacialAnimationClipPtr clip, float offset,
                         bool isScene)
    : AnimationCommand(std::move(actionID), std::move(stance), std::move(clip), offset), isScene(isScene) {
    type = AnimationType::Idle;
    // Needs type set first, because the name is built from it.
    CreateStateName();
}

void IdleCommand::CreateStateName() {
    state = AnimationUtilities::BuildStateInfo(type, actionID, stance, InteractionAnimationType::Null, false);
}

engine::Routine IdleCommand::Execute(std::shared_ptr<ActorInfo> actor, const MetaInfoItem* meta) {
    // Held in the coroutine frame so the command outlives its suspensions; it is null if no
    // shared_ptr owns the command.
    const std::shared_ptr<AnimationCommand> keep = weak_from_this().lock();
    engine::Animator* animator = actor_parts::AnimatorOf(*actor);
    StartBodyLayers(*actor, animator);
    if (FacialAnimation* face = actor_parts::FaceOf(*actor)) {
        face->PlayFacialAnimation(facialClip, doTransition, FacialTransitionMS, PlayTimeMS(meta));
    }
    // A resumed animation keeps its body state; the face has already been started above.
    if (!resumeAnimation && animator != nullptr) {
        transitionTime = CalculateStateTransition(actor.get());
        // A scene idle cuts straight in, even with doTransition set.
        PlayStateOnLayers(*animator, layers, doTransition && !isScene);
        actor->TriggerWalkingUpperBody(animator, {}, false);
    }
    co_await engine::NextFrame{};
}

engine::Routine IdleCommand::SetPreview(std::shared_ptr<ActorInfo> actor, const MetaInfoItem* meta) {
    const std::shared_ptr<AnimationCommand> keep = weak_from_this().lock();
    engine::Animator* animator = actor_parts::AnimatorOf(*actor);
    if (animator == nullptr) co_return;
    // A local of the coroutine, so it lasts across the waits below until the preview ends.
    PreviewCount counted;
    // The idle preview poses both body layers whatever its layer count.
    StartBodyPreview(*actor, *animator, meta, 2);
    co_await engine::EndOfFrame{};
    co_await WaitForState(actor, state);
    co_await FreezePose(actor, state, offset, true);
}

} // namespace qv
