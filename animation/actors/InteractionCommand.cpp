/*
 * Plays one actor's half of a two-actor interaction. The constructor fixes the animator state
 * name, and Execute or SetPreview later plays that state on layer 0 while clearing the layers
 * above it. Execute also passes the partner, the duration and the four texts of the interaction's
 * key to the actor's driver, which then runs on its own clock. SetPreview leaves the driver alone
 * and ends by freezing the pose at its start.
 */
#include "animation/actors/InteractionCommand.h"

#include "animation/AnimationUtilities.h"
#include "animation/actors/ActorParts.h"
#include "animation/actors/PreviewCount.h"

namespace qv {

InteractionCommand::InteractionCommand(std::string actionID, std::string stance, FacialAnimationClipPtr clip,
                                       float offset, bool mirror, InteractionAnimationType interactionType,
                                       engine::Object* partner, InteractionsManager* interactionManager, int duration)
    : AnimationCommand(std::move(actionID), std::move(stance), std::move(clip), offset), Mirror(mirror),
      InteractionType(interactionType), other(partner), interactionManger(interactionManager), durationMS(duration) {
    // The type has to be set before CreateStateName, which reads it together with the role and the
    // mirror flag to build the state.
    type = AnimationType::Interaction;
    CreateStateName();
}

void InteractionCommand::CreateStateName() {
    state = AnimationUtilities::BuildStateInfo(type, actionID, stance, InteractionType, Mirror);
}

const char* InteractionCommand::RoleName(InteractionAnimationType role) {
    switch (role) {
    case InteractionAnimationType::Actor: return "Actor";
    case InteractionAnimationType::Target: return "Target";
    case InteractionAnimationType::Reaction: return "Reaction";
    case InteractionAnimationType::Null: break;
    }
    return "Null";
}

engine::Routine InteractionCommand::Execute(std::shared_ptr<ActorInfo> actor, const MetaInfoItem* meta) {
    // Holds a shared reference in the coroutine frame, so the command outlives the suspension
    // below even if its owner drops it meanwhile.
    const std::shared_ptr<AnimationCommand> keep = weak_from_this().lock();
    if (FacialAnimation* face = actor_parts::FaceOf(*actor)) {
        face->PlayFacialAnimation(facialClip, doTransition, FacialTransitionMS, PlayTimeMS(meta));
    }
    if (engine::Animator* animator = actor_parts::AnimatorOf(*actor)) {
        if (doTransition) {
            transitionTime = CalculateStateTransition(actor.get());
            animator->CrossFade(state, transitionTime, 0, offset);
            animator->CrossFade(NoneState, transitionTime, 1, offset);
            // Layer 2 is cut at once, while layers 0 and 1 fade over transitionTime.
            animator->Play(NoneState, 2, offset);
        } else {
            animator->SetEnabled(true);
            animator->Play(state, 0, offset);
            for (int layer = 1; layer < animator->LayerCount(); ++layer) animator->Play(NoneState, layer, offset);
        }
    }
    // An actor without a driver still plays its animation. The action ID serves as the interaction
    // text: an unmirrored Actor side is set up as stance, actionID, "Actor", "none".
    if (InteractionsManager* manager = interactionManger.Get()) {
        manager->Setup(other.Get(), durationMS, stance, actionID, RoleName(InteractionType), Mirror ? "mirror" : "none");
    }
    co_await engine::NextFrame{};
}

engine::Routine InteractionCommand::SetPreview(std::shared_ptr<ActorInfo> actor, const MetaInfoItem* /*meta*/) {
    const std::shared_ptr<AnimationCommand> keep = weak_from_this().lock();
    engine::Animator* animator = actor_parts::AnimatorOf(*actor);
    if (animator == nullptr) co_return;
    PreviewCount counted;
    animator->SetEnabled(true);
    if (FacialAnimation* face = actor_parts::FaceOf(*actor)) face->PreviewFacialAnimation(facialClip, 0);
    animator->Play(state, 0, 0.0f);
    for (int layer = 1; layer < animator->LayerCount(); ++layer) animator->Play(NoneState, layer, 0.0f);
    // The freeze is awaited only after the wait for the state has finished, so the order of these
    // two matters.
    co_await WaitForState(actor, state);
    co_await FreezePose(actor, state, 0.0f, false);
}

} // namespace qv
