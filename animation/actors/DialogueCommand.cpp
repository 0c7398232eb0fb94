/*
 * Runs a dialogue as a coroutine: Execute starts the body layers and the facial clip, plays the
 * dialogue state unless it is being resumed, and waits until the animator reaches it. When the
 * record has a valid target state, HandOver then polls for the animator's own exit transition,
 * moves the upper body on and starts the target state's clip. SetPreview takes the shorter path of
 * starting the body, waiting for the state and freezing it at the command's offset. All of them
 * look the animator and face up again from the actor's parts after a wait instead of relying on
 * the earlier pointers.
 */
#include "animation/actors/DialogueCommand.h"

#include "animation/AnimationUtilities.h"
#include "animation/actors/ActorParts.h"
#include "animation/actors/PreviewCount.h"

#include "engine/Log.h"
#include "engine/Time.h"
#include "host/helpers/MathHelp.h"

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

// The animator leaves the dialogue state by its own exit transition, at the latest after the
// state's length; give it that twice and a little more.
double TransitionWaitSeconds(const engine::Animator* animator) {
    // Without an animator the wait is zero, so HandOver gives up as soon as the clock has moved
    // on.
    if (animator == nullptr) return 0.0;
    const engine::AnimatorStateInfo info = animator->GetCurrentAnimatorStateInfo(0);
    // A state played backwards has a negative speed, hence the absolute value; a stopped one would
    // divide by zero and takes the default length instead. A 4 s state at speed 2 lasts 2 s and
    // gets 2 * 2 + 1 = 5 s, or the default length if that is longer.
    const float rate = std::fabs(info.speed * info.speedMultiplier * animator->Speed());
    const double length = rate > 0.0f ? info.length / rate : AnimationCommand::DefaultClipLength;
    return std::max<double>(AnimationCommand::DefaultClipLength, 2.0 * length + 1.0);
}

} // namespace

DialogueCommand::DialogueCommand(std::string actionID, std::string stance, FacialAnimationClipPtr clip, float offset)
    : AnimationCommand(std::move(actionID), std::move(stance), std::move(clip), offset) {
    type = AnimationType::Dialogue;
    // Needs the type set on the line before, since it goes into the state name. Called from a
    // constructor, this runs this class's version even if a subclass overrides it.
    CreateStateName();
}

void DialogueCommand::CreateStateName() {
    state = AnimationUtilities::BuildStateInfo(type, actionID, stance, InteractionAnimationType::Null, false);
}

engine::Routine DialogueCommand::Execute(std::shared_ptr<ActorInfo> actor, const MetaInfoItem* meta) {
    // The coroutine's frame holds this reference so that the command survives the waits even if
    // its owner lets go of it.
    const std::shared_ptr<AnimationCommand> keep = weak_from_this().lock();
    engine::Animator* animator = actor_parts::AnimatorOf(*actor);
    StartBodyLayers(*actor, animator);
    if (facialClip != nullptr) {
        if (FacialAnimation* face = actor_parts::FaceOf(*actor)) {
            face->PlayFacialAnimation(facialClip, doTransition, FacialTransitionMS, PlayTimeMS(meta));
        }
    }
    if (!resumeAnimation && animator != nullptr) {
        transitionTime = CalculateStateTransition(actor.get());
        PlayStateOnLayers(*animator, layers, doTransition);
    }
    co_await WaitForState(actor, state);
    if (!isValidTargetState) {
        actor->TriggerWalkingUpperBody(actor_parts::AnimatorOf(*actor), {}, true);
        co_return;
    }
    co_await HandOver(actor);
}

engine::Routine DialogueCommand::HandOver(std::shared_ptr<ActorInfo> actor) {
    const double giveUp = engine::Time::TimeSinceStart() + TransitionWaitSeconds(actor_parts::AnimatorOf(*actor));
    // Looks once per frame. On a timeout the coroutine ends with the dialogue clip left as it is
    // and no target state stored.
    while (!actor->IsInTransition) {
        if (engine::Time::TimeSinceStart() > giveUp) {
            engine::Log::Warning("The animator of " + actor->ActorID + " never leaves " + state + " for " + targetStateName);
            co_return;
        }
        co_await engine::NextFrame{};
    }
    const std::string targetState =
        AnimationUtilities::BuildStateInfo(type, targetStateName, stance, InteractionAnimationType::Null, false);
    actor->TriggerWalkingUpperBody(actor_parts::AnimatorOf(*actor), targetState, true);
    actor->StoreState(targetState);
    FacialAnimation* face = actor_parts::FaceOf(*actor);
    // A target state without a clip of its own plays with the body alone.
    if (targetStateClip == nullptr || face == nullptr) {
        engine::Log::Warning("No facial clip for the target state " + targetState + "; the body plays it alone");
        co_return;
    }
    // The lip sync goes on from the frame the dialogue clip reached; without a dialogue clip the
    // target clip starts at its beginning.
    int playTimeMS = 0;
    if (facialClip != nullptr) {
        // The casts keep the fraction of a second: a clip that has reached frame FRAMERATE / 2 has
        // played for half a second, where integer division would give 0.
        playTimeMS = MathHelp::ConvertTimeToMS(static_cast<float>(facialClip->GetCurrentFrame()) /
                                               static_cast<float>(FacialAnimation::FRAMERATE));
        for (const auto& channel : facialClip->GetAllAnimationChannels()) {
            // Must come before the clip is played, because playing binds the channels the clip has
            // at that moment.
            if (channel->IsLipsyncChannel()) targetStateClip->AddAnimationChannel(channel);
        }
    }
    face->PlayFacialAnimation(targetStateClip, true, FacialTransitionMS, playTimeMS);
}

engine::Routine DialogueCommand::SetPreview(std::shared_ptr<ActorInfo> actor, const MetaInfoItem* meta) {
    const std::shared_ptr<AnimationCommand> keep = weak_from_this().lock();
    engine::Animator* animator = actor_parts::AnimatorOf(*actor);
    if (animator == nullptr) co_return;
    // Lives in the coroutine's frame across both waits and is destroyed when the preview ends; an
    // actor without an animator never creates one.
    PreviewCount counted;
    StartBodyPreview(*actor, *animator, meta, layers);
    co_await WaitForState(actor, state);
    co_await FreezePose(actor, state, offset, false);
}

} // namespace qv
