/*
 * Brings one hand to a named bone of the partner while the body bends and the head aims at the
 * partner's head. The arm's bones come from settings by name, so Author has to fill the names
 * before Init binds them. Setup then chooses the partner's bones and the flags that SetProgress
 * reads.
 */
#include "animation/actors/HighFiveInteraction.h"

namespace qv {

using B = engine::HumanBodyBones;

void HighFiveInteraction::Author(const engine::Json& s) {
    handConstriant = AddTwoBoneIK("HandIK");
    head = AddAim("HeadAim");
    bend = AddBend(s);
    leftArm = AddArm("leftArm", s);
    handCurve = Curve(s, "handCurve");
    bendCurve = Curve(s, "bendCurve");
    handConstraintRoot = Text(s, "handConstraintRoot", handConstraintRoot);
    handConstraintMid = Text(s, "handConstraintMid", handConstraintMid);
    handConstraintTip = Text(s, "handConstraintTip", handConstraintTip);
    handConstraintTargetBone = Text(s, "handConstraintTargetBone", handConstraintTargetBone);
}

void HighFiveInteraction::Init() {
    if (!BindAnimator()) return;
    Bind(handConstriant.Get(), Named(handConstraintRoot), Named(handConstraintMid), Named(handConstraintTip));
    if (auto* b = bend.Get()) b->Init();
    if (auto* arm = leftArm.Get()) arm->Init();
    if (auto* aim = head.Get()) aim->constrainedObject = Bone(B::Head);
}

void HighFiveInteraction::Setup(engine::Object* other) {
    shouldBend = true;
    Measure(other);
    partnerHand = PartnerNamed(handConstraintTargetBone);
    partnerHead = PartnerBone(B::Head);
    if (auto* b = bend.Get()) b->SetBendValue(v);
    // Strictly above zero: with v at 0 or below, the left arm is left alone even while the bend
    // runs.
    shouldBendArm = v > 0.0f;
    if (auto* b = bend.Get()) b->Setup(0.0f, 0.05f);
    if (d < 0.2f) shouldBend = false;
    if (auto* b = bend.Get()) b->Setup(0.0f, 0.05f);
}

void HighFiveInteraction::SetProgress(float t) {
    if (auto* ik = handConstriant.Get()) {
        engine::Transform* target = ik->target.Get();
        if (const engine::Transform* theirs = partnerHand.Get(); target && theirs) {
            target->SetPosition(theirs->Position());
            // Multiplied on the right, so the half turn is about the X axis of the partner's hand
            // itself. Y and Z are reversed, which sets the two hands against each other rather
            // than aligned.
            target->SetRotation(theirs->Rotation() * engine::Quaternion::AngleAxis(180.0f, engine::Vector3::Right()));
        }
        // Written whether or not the partner's bone was found; in that case the target just stays
        // where it was.
        ik->SetWeight(handCurve.Evaluate(t));
    }
    const float b = bendCurve.Evaluate(t);
    if (shouldBend) {
        if (auto* bc = bend.Get()) bc->SetProgress(b);
        // Nested in the bend test, so the arm needs both flags.
        if (shouldBendArm)
            if (auto* arm = leftArm.Get()) arm->SetProgress(t);
    }
    Place(head.Get() ? head.Get()->source.Get() : nullptr, partnerHead.Get());
    Weight(head.Get(), b);
}

void HighFiveInteraction::CleanUp() {}

} // namespace qv
