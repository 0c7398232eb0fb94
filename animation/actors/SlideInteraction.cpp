/*
 * Moves the actor's root along a straight line fixed at Setup. Setup measures the right arm,
 * derives the reach and stores both ends of the line; SetProgress picks a point on it by curve,
 * and CleanUp returns to the start. Height and padding are read only in Setup, so callers must set
 * them before it.
 */
#include "animation/actors/SlideInteraction.h"

#include "engine/Mathf.h"
#include "engine/Object.h"
#include "engine/Transform.h"

#include <algorithm>

namespace qv {

void SlideInteraction::ApplyTemplate(const engine::Json& settings) {
    if (settings.contains("maxSlide") && settings["maxSlide"].is_number()) maxSlide = settings["maxSlide"].get<float>();
    if (settings.contains("reachPadding") && settings["reachPadding"].is_number()) reachPadding = settings["reachPadding"].get<float>();
    if (settings.contains("hipsWeightCurve") && settings["hipsWeightCurve"].is_array()) {
        std::vector<engine::Keyframe> keys;
        for (const engine::Json& k : settings["hipsWeightCurve"]) {
            // Malformed keys are skipped one by one; if none is left, the current curve stays.
            if (k.is_array() && k.size() >= 2 && k[0].is_number() && k[1].is_number()) keys.emplace_back(k[0].get<float>(), k[1].get<float>());
        }
        if (!keys.empty()) hipsWeightCurve = engine::AnimationCurve::Polyline(keys);
    }
}

void SlideInteraction::Init() {
    animator = GetObject().GetComponentInParent<engine::Animator>();
    // CleanUp restores this value, so the template has to be applied before Init for its padding
    // to last.
    startReachPadding = reachPadding;
}

std::vector<float> SlideInteraction::ExtractLengths(const std::vector<engine::Transform*>& chain) {
    std::vector<float> lengths;
    for (std::size_t i = 0; i < chain.size(); ++i) {
        // A null bone counts 0 for itself and for the bone after it. Bones at x 0, 0.3 and 0.55
        // give 0, 0.3 and 0.25, an arm of 0.55.
        lengths.push_back(i == 0 || !chain[i] || !chain[i - 1] ? 0.0f : (chain[i]->Position() - chain[i - 1]->Position()).Magnitude());
    }
    return lengths;
}

float SlideInteraction::CalcArmLength(const std::vector<float>& lengths) {
    float sum = 0.0f;
    for (float l : lengths) sum += l;
    return sum;
}

void SlideInteraction::Setup(engine::Object* other) {
    engine::Animator* a = animator.Get();
    if (!a || !other) return;
    // Every bone from the right hand up to the right upper arm.
    std::vector<engine::Transform*> chain;
    engine::Transform* upper = a->GetBoneTransform(engine::HumanBodyBones::RightUpperArm);
    for (engine::Transform* t = a->GetBoneTransform(engine::HumanBodyBones::RightHand); t && upper; t = t->Parent()) {
        chain.push_back(t);
        if (t == upper) break;
    }
    // If the climb never met the upper arm, the chain is dropped, and the reach comes from the
    // padding alone.
    if (chain.empty() || chain.back() != upper) chain.clear();
    std::reverse(chain.begin(), chain.end());
    totalArmLength = CalcArmLength(ExtractLengths(chain));
    const float reach = totalArmLength + reachPadding * myHeight;
    const engine::Vector3 own = a->GetTransform().Position();
    const engine::Vector3 theirs = other->GetTransform().Position();
    engine::Vector3 away = own - theirs;
    // Actors at the same place have no direction between them: the actor's facing stands in.
    away = away.SqrMagnitude() > 1e-10f ? away.Normalized() : a->GetTransform().Forward();
    startPos = own;
    endPos = theirs + away * reach;
    // With the partner 1.0 away and a reach of 0.8 the actor moves 0.2; a reach of 0.5 would need
    // 0.5, so a maxSlide of 0.3 cuts it short.
    if ((endPos - startPos).Magnitude() > maxSlide) endPos = startPos + (endPos - startPos).Normalized() * maxSlide;
    isSetup = true;
}

void SlideInteraction::SetProgress(float normalizedTime) {
    engine::Animator* a = animator.Get();
    if (!a || !isSetup) return;
    const float w = engine::Mathf::Clamp01(hipsWeightCurve.Evaluate(normalizedTime));
    // Computed from the stored ends rather than the current position, so repeating or rewinding a
    // time gives the same place.
    a->GetTransform().SetPosition(startPos + (endPos - startPos) * w);
}

void SlideInteraction::CleanUp() {
    // A second clean-up must not pull the actor back to an old start position.
    if (!isSetup) return;
    isSetup = false;
    reachPadding = startReachPadding;
    if (engine::Animator* a = animator.Get()) a->GetTransform().SetPosition(startPos);
}

} // namespace qv
