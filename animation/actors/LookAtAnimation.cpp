/*
 * Plays gaze commands by starting up to two look states and running one routine that ramps both
 * layer weights. TriggerLookat starts or ends a gaze, and FadeLayers counts its time in
 * internalTimeMS. isLooking drops when the fade-out begins, so a new gaze may start while the old
 * one is still fading. StartFade stops the former routine first, because two of them would write
 * the same weights.
 */
#include "animation/actors/LookAtAnimation.h"

#include "engine/Mathf.h"
#include "engine/Object.h"
#include "host/helpers/MathHelp.h"
#include "manuscript/RenderTime.h"

#include <algorithm>
#include <cmath>

namespace qv {

const int LookAtAnimation::lookHorizontalAnimation = engine::Animator::StringToHash("LookHorizontal");
const int LookAtAnimation::lookVerticalAnimation = engine::Animator::StringToHash("LookVertical");
const int LookAtAnimation::lookHorizontalWeight = engine::Animator::StringToHash("LookHorizontalWeight");
const int LookAtAnimation::lookVerticalWeight = engine::Animator::StringToHash("LookVerticalWeight");

void LookAtAnimation::Awake() { animator = GetObject().GetComponent<engine::Animator>(); }

void LookAtAnimation::StopFade() {
    if (IsRoutineRunning(fade)) StopRoutine(fade);
    fade = {};
}

void LookAtAnimation::StartFade(bool cutShort) {
    StopFade();
    fade = StartRoutine(FadeLayers(cutShort));
}

void LookAtAnimation::TriggerLookat(const LookatCommandPtr& command) {
    if (command == nullptr) {
        isLooking = false;
        StopFade();
        engine::Animator* anim = animator.Get();
        // With both layers at 0 there is nothing to fade, so no routine is started.
        if (anim != nullptr && (anim->GetLayerWeight(HORIZONTAL_LAYER) > 0.0f || anim->GetLayerWeight(VERTICAL_LAYER) > 0.0f)) {
            StartFade(true);
        }
        return;
    }
    // A refused command leaves lookatCommand and the running gaze untouched; it is dropped, not
    // queued.
    if (isLooking || command->DurationMS < MIN_DURATION_MS) return;
    lookatCommand = command;
    isLooking = true;
    // Must be set before StartFade, since FadeLayers derives its hold and fade-out from the
    // duration and counts on from internalTimeMS.
    durationMS = command->DurationMS;
    internalTimeMS = 0;
    if (engine::Animator* anim = animator.Get()) {
        if (std::fabs(command->LookatHorizontalWeight) > 0.05f) {
            anim->Play(lookHorizontalAnimation, HORIZONTAL_LAYER, 0.0f);
            // A weight of 0.5 sets the parameter to 45 here, and to 35 on the vertical side.
            anim->SetFloat(lookHorizontalWeight, command->LookatHorizontalWeight * HORIZONTAL_DEGREES);
        }
        if (std::fabs(command->LookatVerticalWeight) > 0.05f) {
            anim->Play(lookVerticalAnimation, VERTICAL_LAYER, 0.0f);
            anim->SetFloat(lookVerticalWeight, command->LookatVerticalWeight * VERTICAL_DEGREES);
        }
    }
    StartFade(false);
}

void LookAtAnimation::ResetState() {
    isLooking = false;
    durationMS = 0;
    internalTimeMS = 0;
    if (engine::Animator* anim = animator.Get()) {
        anim->SetLayerWeight(HORIZONTAL_LAYER, 0.0f);
        anim->SetLayerWeight(VERTICAL_LAYER, 0.0f);
    }
    StopAllRoutines();
    fade = {};
}

// Both layers fade together, also when only one look state was played. The rates are per
// millisecond of the playback clock, so a fade takes its time whatever the frame rate.
engine::Routine LookAtAnimation::FadeLayers(bool cutShort) {
    engine::Animator* anim = animator.Get();
    if (anim == nullptr) {
        // Without this reset isLooking would stay true and TriggerLookat would refuse later
        // commands. A cut-short fade starts with it already cleared.
        if (!cutShort) isLooking = false;
        co_return;
    }
    // Starting from the present weights keeps the layers from jumping when this fade replaces
    // another.
    float h = anim->GetLayerWeight(HORIZONTAL_LAYER);
    float v = anim->GetLayerWeight(VERTICAL_LAYER);
    const float fadeInMS = static_cast<float>(MathHelp::ConvertTimeToMS(fadeInTime));
    // The cap keeps the fade-out within the gaze. With the default times, 600 ms gives min(1000,
    // 300) = 300, so the fade-out starts at 300 ms; 5000 ms gives 1000 and a start at 4000 ms.
    const int fadeOutMS = cutShort ? static_cast<int>(fadeInMS)
                                   : std::min(MathHelp::ConvertTimeToMS(fadeOutTime), durationMS / 2);
    const int holdUntil = cutShort ? 0 : durationMS - fadeOutMS;
    bool fadingOut = cutShort;
    std::int32_t last = RenderTime::GetCurrentTimeMS();
    while (true) {
        // Fetched again after each suspension, as the animator may have gone in the meantime.
        anim = animator.Get();
        if (anim == nullptr) {
            if (!cutShort) isLooking = false;
            co_return;
        }
        const std::int32_t now = RenderTime::GetCurrentTimeMS();
        // If the clock steps back, dt is 0 and the weights hold still for that pass.
        const int dt = std::max(0, now - last);
        last = now;
        if (!fadingOut && internalTimeMS >= holdUntil) {
            fadingOut = true;
            isLooking = false;
        }
        if (fadingOut) {
            // A 20 ms pass of a 1000 ms fade takes off 0.02. A fade time of 0 gives a step of 1,
            // which ends the fade in one pass and avoids dividing by zero.
            const float step = fadeOutMS > 0 ? static_cast<float>(dt) / static_cast<float>(fadeOutMS) : 1.0f;
            h = engine::Mathf::Clamp01(h - step);
            v = engine::Mathf::Clamp01(v - step);
        } else {
            const float step = fadeInMS > 0.0f ? static_cast<float>(dt) / fadeInMS : 1.0f;
            h = engine::Mathf::Clamp01(h + step);
            v = engine::Mathf::Clamp01(v + step);
        }
        anim->SetLayerWeight(HORIZONTAL_LAYER, h);
        anim->SetLayerWeight(VERTICAL_LAYER, v);
        if (!cutShort) internalTimeMS += dt;
        if (fadingOut && h <= 0.0f && v <= 0.0f) co_return;
        co_await engine::NextFrame{};
    }
}

} // namespace qv
