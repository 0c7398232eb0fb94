/*
 * Plays one body animation together with its facial clip, then puts the face into an idle clip
 * when an idle id was given. The constructor works out the blocking window from the animation's
 * metadata. Execute starts a coroutine that takes over the prepared lip-sync channels and action,
 * starts body and face, and waits frame by frame until the state has been entered and is being
 * left. The run counter, abort flag and idle flag are shared by successive runs of one operation.
 */
#include "characters/object/AnimationOperation.h"

#include "animation/AnimationMetaDatabase.h"
#include "animation/InteractionAnimationType.h"
#include "animation/actors/FacialAnimation.h"
#include "engine/Animator.h"
#include "engine/Random.h"
#include "host/helpers/MathHelp.h"

#include <cmath>

namespace qv {

namespace {

constexpr const char* kStance = "StandingNormal";

FacialAnimationClipPtr BuildClip(FacialAnimation* face, const std::string& category, const std::string& id) {
    return face ? face->ConstructFacialAnimationClip(category, id, kStance, InteractionAnimationType::Null) : nullptr;
}

} // namespace

// The ids in use are copied from the base members because the parameters have been moved from; the
// class must declare the base members first, since members are initialised in declaration order.
AnimationOperation::AnimationOperation(std::string baseAnimationID, std::string baseIdleID, std::string category,
                                       bool immediate, bool randomizeID)
    : baseAnimationID_(std::move(baseAnimationID)),
      baseIdleID_(std::move(baseIdleID)),
      animationID_(baseAnimationID_),
      idleID_(baseIdleID_),
      category_(std::move(category)),
      hasIdle_(!baseIdleID_.empty()),
      immediate_(immediate),
      randomizeID_(randomizeID) {
    const MetaInfoItem* meta = nullptr;
    if (AnimationMetaDatabase* database = AnimationMetaDatabase::Instance()) meta = database->GetMeta("cc", baseAnimationID_, kStance);
    // An EndFrame of zero cannot be divided by, so it takes the fixed window below. Otherwise
    // frames become fractions of the clip: a blend-in of 6 in 60 frames gives 0.1.
    if (meta && meta->EndFrame > 0) {
        blockingTime_ = TimeBlock(static_cast<float>(meta->BlendInFrames) / static_cast<float>(meta->EndFrame),
                                  static_cast<float>(meta->BlendOutFrames) / static_cast<float>(meta->EndFrame));
        name_ = meta->Name;
    } else {
        blockingTime_ = TimeBlock(0.0f, 0.8f);
        name_ = baseAnimationID_;
    }
}

void AnimationOperation::SetComponents(engine::Animator* animator, FacialAnimation* facialAnimation) {
    animator_ = animator;
    facialAnimation_ = facialAnimation;
}

void AnimationOperation::Reset() {
    lipsyncAnimationChannels_.clear();
    animationAction_ = nullptr;
}

// Body and idle get the same number, added to the base ids, so a second call gives "Wave_3" and
// not "Wave_2_3".
void AnimationOperation::RandmizeIDs(int number) {
    animationID_ = baseAnimationID_ + "_" + std::to_string(number);
    idleID_ = hasIdle_ ? baseIdleID_ + "_" + std::to_string(number) : baseIdleID_;
}

float AnimationOperation::GetTransitionStatus() const {
    engine::Animator* animator = animator_.Get();
    if (!animator || inIdle_) return 1.0f;
    const float t = animator->GetCurrentAnimatorStateInfo(0).normalizedTime;
    // Drops the finished rounds of a looping state: 2.25 gives 0.25.
    return t - std::floor(t);
}

bool AnimationOperation::IsTransitioning() const { return blockingTime_.Intersect(GetTransitionStatus()); }

// The operation must already be held by a shared_ptr. The coroutine keeps its own copy of that
// pointer and of both refs, so SetComponents has to come before this call.
engine::Routine AnimationOperation::Execute(bool immediate) {
    return RunSteps(shared_from_this(), animator_, facialAnimation_, immediate);
}

engine::Routine AnimationOperation::RunSteps(std::shared_ptr<AnimationOperation> self, engine::Ref<engine::Animator> animatorRef,
                                             engine::Ref<FacialAnimation> faceRef, bool immediate) {
    if (self->randomizeID_) self->RandmizeIDs(engine::Random::Range(1, 4));
    self->inIdle_ = false;
    self->abort_ = false;
    // A shared operation started again ends its earlier run.
    const std::uint64_t run = ++self->runs_;
    // A second start raises runs_ from 1 to 2, so the first run, holding 1, sees that it has ended
    // even though the new start has cleared abort_.
    auto ended = [&self, run] { return self->abort_ || self->runs_ != run; };
    // What was prepared for this run (a voice sample and its lip sync) is taken by it, so a later
    // run of the same shared operation does not play it again.
    std::function<void()> action = std::move(self->animationAction_);
    std::vector<std::shared_ptr<IAnimationChannel>> channels = std::move(self->lipsyncAnimationChannels_);
    self->Reset();
    FacialAnimationClipPtr clip = BuildClip(faceRef.Get(), self->category_, self->animationID_);
    if (clip) {
        for (const auto& channel : channels) clip->AddAnimationChannel(channel);
    }
    if (engine::Animator* animator = animatorRef.Get()) {
        if (immediate) animator->Play(self->animationID_, 0, 0.0f);
        else animator->CrossFade(self->animationID_, transitionTime, 0, 0.0f);
    }
    if (FacialAnimation* face = faceRef.Get()) face->PlayFacialAnimation(clip, !immediate, MathHelp::ConvertTimeToMS(0.5f), 0);
    if (action) action();

    // The state becomes current, then is left; a newer operation ends either wait.
    for (;;) {
        engine::Animator* animator = animatorRef.Get();
        if (animator && animator->GetCurrentAnimatorStateInfo(0).IsName(self->animationID_)) break;
        if (ended() || !animator) co_return;
        co_await engine::NextFrame{};
    }
    // This wait must come second: the cross-fade that brings the state in is a transition too and
    // would end it at once.
    for (;;) {
        engine::Animator* animator = animatorRef.Get();
        if (animator && animator->IsInTransition(0)) break;
        if (ended() || !animator) co_return;
        co_await engine::NextFrame{};
    }
    // The loop above can leave on the transition before it tests ended(), so it is asked again; an
    // older run would otherwise set inIdle_ and replace the face of a newer one.
    if (self->hasIdle_ && !ended()) {
        self->inIdle_ = true;
        if (FacialAnimation* face = faceRef.Get()) {
            face->PlayFacialAnimation(BuildClip(face, self->category_, self->idleID_), true, MathHelp::ConvertTimeToMS(0.5f), 0);
        }
    }
}

} // namespace qv
