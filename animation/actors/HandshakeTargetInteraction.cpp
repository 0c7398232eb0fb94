/*
 * Poses the answering side of a handshake through the same stages, authoring, binding, setup and
 * progress, but creates and drives no slide. Setup leaves the flags and partner bones that
 * SetProgress reads, so it has to run first for each new partner.
 */
#include "animation/actors/HandshakeTargetInteraction.h"

namespace qv {

using B = engine::HumanBodyBones;

void HandshakeTargetInteraction::Author(const engine::Json& s) {
    hand = AddTwoBoneIK("RightHandIK", true);
    head = AddAim("HeadAim");
    bend = AddBend(s);
    leftArm = AddArm("leftArm", s);
    handCurve = Curve(s, "handCurve");
    bendCurve = Curve(s, "bendCurve");
}

void HandshakeTargetInteraction::Init() {
    if (!BindAnimator()) return;
    Bind(hand.Get(), Bone(B::RightUpperArm), Bone(B::RightLowerArm), Bone(B::RightHand));
    if (auto* aim = head.Get()) {
        aim->constrainedObject = Bone(B::Head);
        // The aim starts without influence; SetProgress raises it later along the bend curve.
        aim->SetWeight(0.0f);
    }
    elbow = Bone(B::RightLowerArm);
    if (auto* b = bend.Get()) b->Init();
    if (auto* arm = leftArm.Get()) arm->Init();
}

void HandshakeTargetInteraction::Setup(engine::Object* other) {
    shouldBend = shouldTargetHand = true;
    isTaller = false;
    Measure(other);
    if (auto* b = bend.Get()) {
        b->SetBendValue(v);
        b->Setup(0.0f, 0.1f);
    }
    // The limits nest: d 0.15 drops only the bend, d 0.05 drops the hand as well, and exactly 0.2
    // drops neither.
    if (d < 0.2f) {
        shouldBend = false;
        if (d < 0.1f) shouldTargetHand = false;
    }
    if (H < h) isTaller = true;
    partnerHead = PartnerBone(B::Head);
    partnerHand = PartnerBone(B::RightMiddleIntermediate);
}

void HandshakeTargetInteraction::SetProgress(float t) {
    if (auto* ik = hand.Get()) {
        if (engine::Transform* hint = ik->hint.Get(); hint && elbow.Get()) {
            hint->SetPosition(elbow.Get()->Position());
            hint->SetRotation(elbow.Get()->Rotation());
            // Has to follow the copy of the elbow's position, which would otherwise overwrite the
            // shift.
            Offset(hint, {0.0f, -0.1f, -0.2f});
        }
    }
    Place(head.Get() ? head.Get()->source.Get() : nullptr, partnerHead.Get());
    if (auto* ik = hand.Get()) {
        engine::Transform* target = ik->target.Get();
        Place(target, partnerHand.Get());
        Offset(target, {0.05f, 0.0f, 0.0f});
        if (target && elbow.Get()) target->SetRotation(elbow.Get()->Rotation());
    }
    const float b = bendCurve.Evaluate(t);
    if (shouldBend) {
        if (auto* bc = bend.Get()) bc->SetProgress(b);
        if (auto* arm = leftArm.Get()) arm->SetProgress(t);
    }
    // The head weight follows the curve even when shouldBend is off.
    Weight(head.Get(), b);
    // Needs both flags: with H equal to h, isTaller stays false and the hand weight is not written
    // here.
    if (shouldTargetHand && isTaller) Weight(hand.Get(), handCurve.Evaluate(t));
}

void HandshakeTargetInteraction::CleanUp() {}

} // namespace qv
