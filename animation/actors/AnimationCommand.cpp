/*
 * Holds the steps that the kinds of animation command share: preparation, starting the body
 * layers, waiting for a state and freezing a preview. Prepare lets the parser fill in blending,
 * resume and target clip, after which a kind's routine plays the state and waits on it. Previews
 * end by disabling the animator, so the steps that play a state at once enable it again first. The
 * routines take the actor as a shared pointer by value, which keeps the record alive while they
 * are suspended.
 */
#include "animation/actors/AnimationCommand.h"

#include "animation/AnimationUtilities.h"
#include "animation/actors/ActorParts.h"
#include "animation/actors/AnimationCommandParser.h"
#include "animation/actors/LookatBase.h"

#include "engine/Log.h"
#include "host/helpers/MathHelp.h"

namespace qv {

namespace {

// A state requested now is current after the next animator update; far more than that means the
// animator does not have it.
constexpr int STATE_WAIT_FRAMES = 150;

} // namespace

// The state name stays empty here. It has to be set before Prepare, which compares it with the
// state the actor is in to decide on resuming.
AnimationCommand::AnimationCommand(std::string actionID, std::string stance, FacialAnimationClipPtr clip, float offset)
    : actionID(std::move(actionID)), stance(std::move(stance)), offset(offset), facialClip(std::move(clip)) {}

void AnimationCommand::SetTargetState(std::string stateName, FacialAnimationClipPtr clip) {
    targetStateName = std::move(stateName);
    targetStateClip = std::move(clip);
    isValidTargetState = true;
}

// With a transition of 0.5 s, a 2 s state gives 0.25. Without an actor or animator, or with a
// length of zero, the default of 4 s gives 0.125 and avoids a division by zero.
float AnimationCommand::CalculateStateTransition(const ActorInfo* actor) const {
    engine::Animator* animator = actor != nullptr ? actor_parts::AnimatorOf(*actor) : nullptr;
    if (animator == nullptr) return transitionTime / DefaultClipLength;
    const float length = animator->GetCurrentAnimatorStateInfo(0).length;
    return transitionTime / (length > 0.0f ? length : DefaultClipLength);
}

void AnimationCommand::Prepare(ActorInfo& actor, const MetaInfoItem* meta, bool cameraMoved) {
    AnimationCommandParser::ParseCommand(actor, *this, meta, cameraMoved);
}

// Call this after Prepare, which is what sets the target clip; a clip set later misses the turn. A
// horizontal weight of 0.4 turns the eyes by 0.4 x 90 x 0.25 = 9 degrees about y.
void AnimationCommand::SetLookatOnFacialAnimation(const LookatCommandPtr& lookat) {
    if (lookat == nullptr) return;
    const engine::Vector3 eyes(0.0f, lookat->LookatHorizontalWeight * 90.0f * 0.25f, 0.0f);
    for (const FacialAnimationClipPtr& clip : {facialClip, targetStateClip}) {
        if (clip == nullptr) continue;
        for (const char* name : {"R_Eyeball_Jnt_00", "L_Eyeball_Jnt_00"}) {
            // The eye channels may be the face's rest channels, which every clip of the face
            // shares: the offset goes on this clip's own copy.
            if (auto channel = clip->GetAnimationChannel(name)) {
                std::shared_ptr<IAnimationChannel> own = channel->Copy();
                own->OffsetChannel(eyes);
                clip->AddAnimationChannel(own);
            }
        }
    }
}

engine::Routine AnimationCommand::Execute(std::shared_ptr<ActorInfo> /*actor*/, const MetaInfoItem* /*meta*/) {
    co_await engine::NextFrame{};
}

engine::Routine AnimationCommand::SetPreview(std::shared_ptr<ActorInfo> /*actor*/, const MetaInfoItem* /*meta*/) {
    co_await engine::NextFrame{};
}

// The offset is a fraction of the animation, the same value the animator receives as its start
// time: 0.25 of a 4 s animation starts the face at 1 s.
int AnimationCommand::PlayTimeMS(const MetaInfoItem* meta) const {
    return MathHelp::ConvertTimeToMS(offset * AnimationUtilities::CalculateAnimationLength(meta, 0));
}

void AnimationCommand::StartBodyLayers(ActorInfo& actor, engine::Animator* animator) {
    actor.TriggerAdditiveAnimations(animator);
    actor.TriggerWalkingLowerBody(animator);
}

void AnimationCommand::PlayStateOnLayers(engine::Animator& animator, int layers, bool crossFade) const {
    for (int layer = 0; layer < layers; ++layer) {
        if (crossFade) {
            animator.CrossFade(state, transitionTime, layer, offset);
        } else {
            // A preview may have left the animator disabled through FreezePose.
            animator.SetEnabled(true);
            animator.Play(state, layer, offset);
        }
    }
}

void AnimationCommand::StartBodyPreview(ActorInfo& actor, engine::Animator& animator, const MetaInfoItem* meta,
                                        int layers) const {
    animator.SetEnabled(true);
    StartBodyLayers(actor, &animator);
    if (FacialAnimation* face = actor_parts::FaceOf(actor)) face->PreviewFacialAnimation(facialClip, PlayTimeMS(meta));
    for (int layer = 0; layer < layers; ++layer) animator.Play(state, layer, offset);
}

engine::Routine AnimationCommand::WaitForState(std::shared_ptr<ActorInfo> actor, std::string state) {
    for (int frames = 0;; ++frames) {
        // Fetched again on each pass, because the animator can go away while the routine is
        // suspended.
        engine::Animator* animator = actor_parts::AnimatorOf(*actor);
        if (animator == nullptr || animator->GetCurrentAnimatorStateInfo(0).IsName(state)) co_return;
        // The state is checked once before any wait and then after each of up to 150 frames, which
        // is about 2.5 s at 60 frames per second.
        if (frames >= STATE_WAIT_FRAMES) {
            engine::Log::Warning("The animator of " + actor->ActorID + " does not enter " + state);
            co_return;
        }
        co_await engine::NextFrame{};
    }
}

engine::Routine AnimationCommand::FreezePose(std::shared_ptr<ActorInfo> actor, std::string state, float normalisedTime,
                                             bool waitOnce) {
    engine::Animator* animator = actor_parts::AnimatorOf(*actor);
    // The state's time may be off by about 0.05: 0.52 against a wanted 0.50 freezes at once, 0.60
    // waits a frame. Setting waitOnce forces that frame in either case.
    if (waitOnce ||
        (animator != nullptr &&
         !MathHelp::FloatNearlyEqual(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, normalisedTime, 0.05))) {
        co_await engine::NextFrame{};
    }
    // The pointer from before the wait may be stale, so it is read again.
    animator = actor_parts::AnimatorOf(*actor);
    if (animator != nullptr) {
        animator->SetEnabled(false);
    } else {
        engine::Log::Warning("Can't play state: " + state);
    }
}

} // namespace qv
