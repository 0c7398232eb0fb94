/*
 * Drives the receiving side of the kiss, which aims the head at the partner's mouth and bends, but
 * neither slides nor reaches out with IK. Init binds the bones, Setup decides on the bend from the
 * measurements, and SetProgress applies the curve.
 */
#include "animation/actors/EskimoKissTargetInteraction.h"

namespace qv {

using B = engine::HumanBodyBones;

void EskimoKissTargetInteraction::Author(const engine::Json& s) {
    head = AddAim("HeadAim");
    bend = AddBend(s);
    rightArm = AddArm("rightArm", s);
    leftArm = AddArm("leftArm", s);
    bendCurve = Curve(s, "bendCurve");
}

void EskimoKissTargetInteraction::Init() {
    if (!BindAnimator()) return;
    if (auto* aim = head.Get()) {
        aim->constrainedObject = Bone(B::Head);
        aim->SetWeight(0.0f);
    }
    if (auto* b = bend.Get()) b->Init();
    if (auto* a = rightArm.Get()) a->Init();
    if (auto* a = leftArm.Get()) a->Init();
}

void EskimoKissTargetInteraction::Setup(engine::Object* other) {
    shouldBend = true;
    Measure(other);
    if (auto* b = bend.Get()) b->SetBendValue(v);
    shouldBendArm = v > 0.0f;
    mouth = PartnerNamed("mouth");
    // Above 0.6 a tenth of d is passed on, so 0.8 gives 0.08; up to and including 0.6 it is 0.
    if (auto* b = bend.Get()) b->Setup(d > 0.6f ? d * 0.1f : 0.0f, 0.1f);
    if (h > 1.0f && d < 0.1f) shouldBend = false;
}

void EskimoKissTargetInteraction::SetProgress(float t) {
    const float b = bendCurve.Evaluate(t);
    Place(head.Get() ? head.Get()->source.Get() : nullptr, mouth.Get());
    Weight(head.Get(), b);
    if (shouldBend) {
        if (auto* bc = bend.Get()) bc->SetProgress(b);
        // Both arms follow only when the body bends and v was positive in Setup.
        if (shouldBendArm) {
            if (auto* a = rightArm.Get()) a->SetProgress(t);
            if (auto* a = leftArm.Get()) a->SetProgress(t);
        }
    }
}

void EskimoKissTargetInteraction::CleanUp() {}

} // namespace qv
