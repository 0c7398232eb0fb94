/*
 * Plays an extra's idle on face and body, walks it along its path and turns its head. SetAnimation
 * picks the clip and state, then StartPlaying notes the clock and scene time from which LateUpdate
 * derives the later positions and animator steps. ResetEffect instead poses the extra at one scene
 * time and stops it. A look runs beside this as a routine and takes its time from renderTime,
 * which LateUpdate sets. Initialize must run before playing, as it finds the animator and face.
 */
#include "staging/AnimatedExtra.h"

#include "staging/IExtraFacialClips.h"

#include "animation/AnimationType.h"
#include "animation/AnimationUtilities.h"
#include "animation/MetaInfoItem.h"
#include "contentfile/TypeRegistry.h"
#include "host/helpers/MathHelp.h"
#include "manuscript/IAnimationMetaDataLookup.h"
#include "manuscript/RenderTime.h"
#include "speech/IFacialAnimation.h"

#include "engine/Animator.h"
#include "engine/Mathf.h"
#include "engine/Quaternion.h"
#include "engine/Transform.h"

#include <algorithm>
#include <cmath>
#include <typeindex>
#include <utility>

namespace qv {
namespace {

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

template <class T>
T* FindOn(engine::Object& object) {
    if (T* own = object.GetComponent<T>()) return own;
    return object.GetComponentInChildren<T>(true);
}

// One weight's way towards its target, its direction chosen once.
struct WeightStep {
    bool rising;
    float Next(float value, float target, float d) const {
        // The clamp stops a step at the target: 0.2 rising by 0.5 towards 0.4 gives 0.4.
        // std::clamp needs a lower bound that is not above the upper one, so a target has to lie
        // between -1 and 1.
        return rising ? std::clamp(value + d, -1.0f, target) : std::clamp(value - d, target, 1.0f);
    }
    bool Moving(float value, float target) const { return rising ? target > value : target < value; }
};

} // namespace

void AnimatedExtra::RegisterType() {
    TypeRegistry& registry = TypeRegistry::Shared();
    if (registry.FindByType(std::type_index(typeid(AnimatedExtra)))) return;
    registry.Component<AnimatedExtra>(SerializedAssemblyType::CURRENT, "AnimatedExtra").Field("layers", &AnimatedExtra::layers);
}

float AnimatedExtra::HeadHeight(const std::string& stance) {
    // Must be tested before the plain form: a SittingBed stance also contains Sitting and would
    // get 1.1.
    if (Contains(stance, "SittingBed")) return 1.4f;
    if (Contains(stance, "Sitting")) return 1.1f;
    return 1.5f;
}

void AnimatedExtra::Initialize() {
    engine::Animator* found = FindOn<engine::Animator>(GetObject());
    IFacialAnimation* face = FindOn<IFacialAnimation>(GetObject());
    animator = engine::Ref<engine::Animator>(found);
    facialAnimator = engine::Ref<IFacialAnimation>(face);
    // The first two name states for Play, the two ending in Weight name float parameters for
    // SetFloat.
    lookHorizontalHash = engine::Animator::StringToHash("LookHorizontal");
    lookVerticalHash = engine::Animator::StringToHash("LookVertical");
    lookHorizontalWeightHash = engine::Animator::StringToHash("LookHorizontalWeight");
    lookVerticalWeightHash = engine::Animator::StringToHash("LookVerticalWeight");
    if (found && face) found->SetEnabled(false);
}

void AnimatedExtra::SetAnimation(const std::string& animationID, float offset, const std::string& stanceName,
                                 bool extrasAttentive) {
    isPlaying = false;
    Offset = offset;
    stance = stanceName;
    std::string id = animationID;
    if (extrasAttentive && Contains(id, "Idle04")) id = "Idle03";
    // The lookups use the id after the swap above, so that metadata, face clip and body state
    // belong to one idle. Either lookup may leave null: without a clip the start, reset and stop
    // routines return early, and without metadata the face clip starts at 0.
    IAnimationMetaDataLookup* lookup = IAnimationMetaDataLookup::Current();
    animationMetaData = lookup ? lookup->GetMeta("extras", id, stance) : nullptr;
    IExtraFacialClips* clips = IExtraFacialClips::Current();
    facialAnimationClip = clips ? clips->ConstructExtraClip(GetObject(), id, stance) : nullptr;
    animatorStateName =
        AnimationUtilities::BuildStateInfo(AnimationType::Extras, id, stance, InteractionAnimationType::Null, false);
}

float AnimatedExtra::StartShare(std::int32_t timeMS) const {
    if (timeMS <= 0) return Offset;
    IExtraFacialClips* clips = IExtraFacialClips::Current();
    const std::int32_t length = clips && facialAnimationClip ? clips->ClipLengthMS(*facialAnimationClip) : 0;
    // A clip without length would make the share undefined: start where the offset says.
    if (length <= 0) return Offset;
    // Whole rounds of the clip fall away and the rest scales the offset: 5000 ms of a 2000 ms clip
    // leave 0.5, so an offset of 0.4 gives 0.2.
    const double ratio = static_cast<double>(timeMS) / length;
    return Offset * static_cast<float>(ratio - std::floor(ratio));
}

std::int32_t AnimatedExtra::ClipTimeMS(float share) const {
    // Frames count at 30 a second: frames 30 to 120 are 3 s, and a share of 0.5 gives 1500 ms.
    const double seconds =
        animationMetaData ? (animationMetaData->EndFrame - animationMetaData->StartFrame) / 30.0 : 0.0;
    return static_cast<std::int32_t>(std::nearbyint(share * seconds * 1000.0));
}

void AnimatedExtra::PlayFacialClip(std::int32_t clipTimeMS) {
    if (IFacialAnimation* face = facialAnimator.Get(); face && facialAnimationClip) {
        face->PlayFacialAnimation(facialAnimationClip, false, TRANSITION_MS, clipTimeMS);
    }
}

const std::string& AnimatedExtra::BodyState() const {
    static const std::string walking = WALKING_STATE;
    // A controller without a walk keeps the idle, on the move or not.
    const engine::Animator* body = animator.Get();
    const bool canWalk = body && body->HasState(0, engine::Animator::StringToHash(walking));
    return IsWalking() && canWalk ? walking : animatorStateName;
}

void AnimatedExtra::PlayIdleLayers(float share) {
    engine::Animator* body = animator.Get();
    if (!body) return;
    // The default of 2 fills layers 0 and 1. A larger number would put the idle on the look layers
    // too, which start at 2.
    for (int layer = 0; layer < layers; ++layer) body->Play(BodyState(), layer, share);
}

void AnimatedExtra::SetWalkPath(std::vector<engine::Vector3> path) { walkPath = std::move(path); }

engine::Vector3 AnimatedExtra::PathPosition(std::int32_t sceneTimeMS, engine::Vector3* heading) const {
    // The early returns leave heading untouched, so a caller sets its own default first, as
    // PlaceOnPath does.
    if (walkPath.empty()) return GetTransform().Position();
    if (walkPath.size() == 1) return walkPath.front();
    float length = 0.0f;
    for (std::size_t i = 1; i < walkPath.size(); ++i) length += (walkPath[i] - walkPath[i - 1]).Magnitude();
    if (length <= 0.0f) return walkPath.front();
    // There and back, each extra from its share of the round.
    const double round = 2.0 * length;
    // On a path 3 long the round is 6. At 8000 ms the extra has walked 4, an offset of 0.25 adds
    // 1.5, and 5.5 is past the far end, so it is on its way back, 0.5 from the start. A time
    // before 0 counts as 0.
    double along = std::fmod(static_cast<double>(std::max(sceneTimeMS, 0)) / 1000.0 * WALK_SPEED + Offset * round, round);
    const bool back = along > length;
    if (back) along = round - along;
    for (std::size_t i = 1; i < walkPath.size(); ++i) {
        const engine::Vector3 from = walkPath[i - 1];
        const engine::Vector3 leg = walkPath[i] - from;
        const float legLength = leg.Magnitude();
        // Legs walked in full are taken off until the rest falls within one. The last leg is not
        // skipped, so a rest that rounding left slightly too long ends at the last point through
        // the min below.
        if (along > legLength && i + 1 < walkPath.size()) {
            along -= legLength;
            continue;
        }
        const engine::Vector3 unit = legLength > 0.0f ? leg / legLength : engine::Vector3::Forward();
        if (heading) *heading = back ? unit * -1.0f : unit;
        return from + unit * static_cast<float>(std::min<double>(along, legLength));
    }
    return walkPath.back();
}

void AnimatedExtra::PlaceOnPath(std::int32_t sceneTimeMS) {
    if (!IsWalking()) return;
    engine::Vector3 heading = engine::Vector3::Forward();
    const engine::Vector3 at = PathPosition(sceneTimeMS, &heading);
    engine::Transform& self = GetTransform();
    self.SetPosition(at);
    // The height part of the heading is dropped so that the extra stays upright on a slope; on a
    // leg straight up or down it keeps its rotation.
    if (heading.x != 0.0f || heading.z != 0.0f) self.SetRotation(engine::Quaternion::LookRotation({heading.x, 0.0f, heading.z}));
}

void AnimatedExtra::ClearLook() {
    IsLooking = false;
    duration = 0;
    internalTime = 0;
    if (engine::Animator* body = animator.Get()) {
        body->SetLayerWeight(LOOK_HORIZONTAL_LAYER, 0.0f);
        body->SetLayerWeight(LOOK_VERTICAL_LAYER, 0.0f);
        body->SetFloat(lookHorizontalWeightHash, 0.0f);
        body->SetFloat(lookVerticalWeightHash, 0.0f);
    }
}

void AnimatedExtra::StopFace() {
    if (IFacialAnimation* face = facialAnimator.Get()) {
        face->StopAllRoutines();
        if (facialAnimationClip) face->StopFacialAnimation(facialAnimationClip);
    }
}

engine::Routine AnimatedExtra::StartPlaying(std::int32_t timeMS) {
    isPlaying = true;
    engine::Animator* body = animator.Get();
    if (!body || !facialAnimationClip) co_return;
    renderTime = 0;
    previousRenderTimeMS = RenderTime::GetCurrentTimeMS();
    previousTimeStampMS = previousRenderTimeMS;
    startTimeMS = timeMS;
    PlaceOnPath(timeMS);
    const float share = StartShare(timeMS);
    PlayFacialClip(ClipTimeMS(share));
    body->SetEnabled(true);
    PlayIdleLayers(share);
    body->Play(lookHorizontalHash, LOOK_HORIZONTAL_LAYER, 0.0f);
    body->Play(lookVerticalHash, LOOK_VERTICAL_LAYER, 0.0f);
    currentHorizontalWeight = 0.0f;
    currentVerticalWeight = 0.0f;
    // Posed now, so that the frame that starts the idle shows it.
    body->Update(0.0f);
    co_await engine::EndOfFrame{};
}

void AnimatedExtra::LateUpdate() {
    if (!isPlaying) return;
    const std::int32_t clock = RenderTime::GetCurrentTimeMS();
    // renderTime runs from the start of play, while the animator is stepped by the time since the
    // last call. Started at clock 10000 and scene time 2000, a call at 10080 after one at 10040
    // places the extra at 2080 and steps it by 0.04 s.
    renderTime = clock - previousRenderTimeMS;
    PlaceOnPath(startTimeMS + renderTime);
    if (renderTime != 0) {
        if (engine::Animator* body = animator.Get()) {
            // On just for this step and off again, or the engine would advance the animator by its
            // own frame time as well.
            body->SetEnabled(true);
            body->Update(static_cast<float>(clock - previousTimeStampMS) / 1000.0f);
            body->SetEnabled(false);
        }
    }
    previousTimeStampMS = clock;
}

void AnimatedExtra::PlayAtPoint(std::int32_t timeMS) {
    PlaceOnPath(timeMS);
    const float share = StartShare(timeMS);
    PlayFacialClip(ClipTimeMS(share));
    engine::Animator* body = animator.Get();
    if (!body) return;
    body->SetEnabled(true);
    PlayIdleLayers(share);
    body->Update(0.0f);
}

engine::Routine AnimatedExtra::ResetEffect(std::int32_t timeMS) {
    isPlaying = false;
    engine::Animator* body = animator.Get();
    if (!body || !facialAnimationClip) co_return;
    ClearLook();
    // ClearLook has set internalTime to 0; with renderTime at 0 too, a look routine still running
    // takes steps of 0 and turns the head no further.
    renderTime = 0;
    previousRenderTimeMS = 0;
    body->SetEnabled(true);
    PlayAtPoint(timeMS);
    // Posed at exactly that time: left running for the frame, it would move on by the frame's delta.
    body->SetEnabled(false);
    co_await engine::EndOfFrame{};
    StopFace();
}

engine::Routine AnimatedExtra::StopPlaying() {
    isPlaying = false;
    engine::Animator* body = animator.Get();
    if (!body || !facialAnimationClip) co_return;
    body->SetEnabled(true);
    PlayIdleLayers(Offset);
    ClearLook();
    // The idle set by Play needs an evaluated frame to show, so the animator stays on until the
    // next one. The object may be gone by then, which is why the reference is read again.
    co_await engine::NextFrame{};
    if (engine::Animator* still = animator.Get()) still->SetEnabled(false);
    StopFace();
}

void AnimatedExtra::TriggerLookat(engine::Transform* target, const engine::Vector3& targetCenterOfMass,
                                  std::int32_t durationMS) {
    if (!target) return;
    duration = durationMS;
    internalTime = 0;
    engine::Transform& self = GetTransform();
    const engine::Vector3 head = self.Position() + engine::Vector3::Up() * HeadHeight(stance);
    targetHorizontalWeight =
        MathHelp::CalculateActorPolarAngle(&self, target->Position(), true, std::pair<float, float>{-90.0f, 90.0f});
    targetVerticalWeight = MathHelp::FindVerticalDirection(head, targetCenterOfMass);
    if (engine::Animator* body = animator.Get()) {
        if (std::fabs(targetHorizontalWeight) > 0.05f) body->SetLayerWeight(LOOK_HORIZONTAL_LAYER, 1.0f);
        if (std::fabs(targetVerticalWeight) > 0.05f) body->SetLayerWeight(LOOK_VERTICAL_LAYER, 1.0f);
    }
    if (facialAnimationClip) {
        if (IExtraFacialClips* clips = IExtraFacialClips::Current()) {
            // The eyes get a quarter of what the head parameter reaches: a weight of 0.4 brings
            // that parameter to 36 and offsets the eyes by 9.
            clips->OffsetEyes(*facialAnimationClip, engine::Vector3{0.0f, targetHorizontalWeight * 90.0f * 0.25f, 0.0f});
        }
    }
    // A routine already running reads the targets anew on each pass, so a further call needs no
    // second one; two would both add to internalTime.
    if (!IsLooking) {
        IsLooking = true;
        StartRoutine(StartLookat());
    }
}

engine::Routine AnimatedExtra::StartLookat() {
    if (!animator) {
        co_return;
    }
    const WeightStep horizontal{targetHorizontalWeight > currentHorizontalWeight};
    const WeightStep vertical{targetVerticalWeight > currentVerticalWeight};
    while (true) {
        const bool movingH = horizontal.Moving(currentHorizontalWeight, targetHorizontalWeight);
        const bool movingV = vertical.Moving(currentVerticalWeight, targetVerticalWeight);
        if (!movingH && !movingV) {
            IsLooking = false;
            co_return;
        }
        // The step grows with the time gathered: 10 ms give 0.5, 20 ms a full 1. The first pass
        // after a trigger has 0 and moves nothing, and while renderTime is 0 the routine keeps
        // waiting.
        const float d = (static_cast<float>(internalTime) / 1000.0f) / FADE_IN_SPEED;
        currentHorizontalWeight = horizontal.Next(currentHorizontalWeight, targetHorizontalWeight, d);
        currentVerticalWeight = vertical.Next(currentVerticalWeight, targetVerticalWeight, d);
        if (engine::Animator* body = animator.Get()) {
            body->SetFloat(lookHorizontalWeightHash, currentHorizontalWeight * 90.0f);
            body->SetFloat(lookVerticalWeightHash, currentVerticalWeight * 70.0f);
        }
        internalTime += renderTime;
        co_await engine::NextFrame{};
    }
}

} // namespace qv
