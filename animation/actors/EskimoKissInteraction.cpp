/*
 * Drives the initiating side of the kiss. Author creates the constraints and controllers, Init
 * binds them to the actor's bones, and Setup measures the partner and decides which of them take
 * part. SetProgress then follows those decisions, so it needs a Setup for the current partner
 * first.
 */
#include "animation/actors/EskimoKissInteraction.h"

#include "engine/Mathf.h"

namespace qv {

using B = engine::HumanBodyBones;

void EskimoKissInteraction::Author(const engine::Json& s) {
    head = AddAim("HeadAim");
    arm = AddTwoBoneIK("LeftArmIK", true);
    bend = AddBend(s);
    slide = AddSlide(s);
    rightArm = AddArm("rightArm", s);
    bendCurve = Curve(s, "bendCurve");
    armCurve = Curve(s, "armCurve");
    slidePaddingCurve = Curve(s, "slidePaddingCurve");
}

void EskimoKissInteraction::Init() {
    if (!BindAnimator()) return;
    if (auto* aim = head.Get()) {
        // The aim stays without effect until SetProgress gives it a weight from the bend curve.
        aim->constrainedObject = Bone(B::Head);
        aim->SetWeight(0.0f);
    }
    // The chain ends at the index finger's base, not at the wrist, so that is the point brought to
    // the target.
    Bind(arm.Get(), Bone(B::LeftUpperArm), Bone(B::LeftLowerArm), Bone(B::LeftIndexProximal));
    if (auto* b = bend.Get()) b->Init();
    if (auto* sl = slide.Get()) sl->Init();
    if (auto* a = rightArm.Get()) a->Init();
}

void EskimoKissInteraction::Setup(engine::Object* other) {
    shouldBend = true;
    shouldSlide = shouldConstrainArm = false;
    Measure(other);
    if (auto* sl = slide.Get()) {
        sl->SetReachPadding(sl->ReachPadding() - slidePaddingCurve.Evaluate(h));
        // Builds on the padding just reduced: with h = 0.5 and d = 0.4 it adds 0.4 * 0.35 = 0.14.
        sl->SetReachPadding(sl->ReachPadding() + d * (engine::Mathf::Clamp01(h) * 0.7f));
        sl->Setup(other);
    }
    if (auto* b = bend.Get()) b->SetBendValue(v);
    shouldBendArm = v > 0.0f;
    mouth = PartnerNamed("mouth");
    partnerRightUpperArm = PartnerBone(B::RightUpperArm);
    if (auto* b = bend.Get()) b->Setup(d > 0.6f ? d * 0.1f : 0.0f, 0.1f);
    // With h = 1.2 and d = 0.05 there is no bend and no slide, but the arm is constrained. At d =
    // 0.3 the bend stays and the slide joins in.
    if (h > 1.0f && d < 0.1f) shouldBend = false;
    if (d > 0.1f) shouldSlide = true;
    if (h > 1.0f) shouldConstrainArm = true;
    Place(arm.Get() ? arm.Get()->hint.Get() : nullptr, Bone(B::LeftUpperLeg));
}

void EskimoKissInteraction::SetProgress(float t) {
    if (shouldSlide)
        if (auto* sl = slide.Get()) sl->SetProgress(t);
    const float b = bendCurve.Evaluate(t);
    Place(head.Get() ? head.Get()->source.Get() : nullptr, mouth.Get());
    Weight(head.Get(), b);
    engine::Transform* target = arm.Get() ? arm.Get()->target.Get() : nullptr;
    Place(target, partnerRightUpperArm.Get());
    // Applied after the target is put back on the partner's arm, so each call starts from the
    // arm's present place.
    Offset(target, {-0.1f, -0.1f, 0.0f});
    if (shouldConstrainArm) Weight(arm.Get(), armCurve.Evaluate(t));
    if (shouldBend) {
        // The bend gets the curve's value, whereas the right arm gets the plain progress.
        if (auto* bc = bend.Get()) bc->SetProgress(b);
        if (shouldBendArm)
            if (auto* a = rightArm.Get()) a->SetProgress(t);
    }
}

void EskimoKissInteraction::CleanUp() {
    if (auto* sl = slide.Get()) sl->CleanUp();
}

} // namespace qv
