/*
 * Pats the partner with the left hand, by keeping an IK target at an offset from one of the
 * partner's bones, while a slide, a bend and the right arm move along. Author creates the parts
 * and reads the settings, and Init binds them to the skeleton. Setup chooses the bone, offset and
 * rotation, which SetProgress applies on each call, so Setup has to come first.
 */
#include "animation/actors/PatInteraction.h"

namespace qv {

using B = engine::HumanBodyBones;

void PatInteraction::Author(const engine::Json& s) {
    hand = AddTwoBoneIK("LeftHandIK");
    handRotation = AddRotation("LeftHandRotation");
    bend = AddBend(s);
    slide = AddSlide(s);
    rightArm = AddArm("rightArm", s);
    handCurve = Curve(s, "handCurve");
    bendCurve = Curve(s, "bendCurve");
    bendMinThreshold = Number(s, "bendMinThreshold", bendMinThreshold);
    shoulderAimOffset = Vec(s, "shoulderAimOffset", shoulderAimOffset);
    legAimOffset = Vec(s, "legAimOffset", legAimOffset);
    shoulderPatRotation = Vec(s, "shoulderPatRotation", shoulderPatRotation);
    legPatRotation = Vec(s, "legPatRotation", legPatRotation);
}

void PatInteraction::Init() {
    if (!BindAnimator()) return;
    if (auto* sl = slide.Get()) sl->Init();
    // The hand and rotation weights are left as they are.
    if (auto* ik = hand.Get()) {
        ik->root = Bone(B::LeftUpperArm);
        ik->mid = Bone(B::LeftLowerArm);
        ik->tip = Bone(B::LeftHand);
    }
    if (auto* rotation = handRotation.Get()) {
        // Read before Bind and put back after it, so that binding leaves no lasting change to the
        // weight.
        const float keep = rotation->Weight();
        Bind(rotation, Named("hand_L", true));
        rotation->SetWeight(keep);
    }
    if (auto* b = bend.Get()) b->Init();
    if (auto* arm = rightArm.Get()) arm->Init();
}

void PatInteraction::Setup(engine::Object* other) {
    Measure(other);
    if (auto* sl = slide.Get()) sl->Setup(other);
    bendValue = v;
    if (auto* b = bend.Get()) b->SetBendValue(v);
    // Counts only together with shouldBend. It makes a difference when bendMinThreshold is
    // negative: at -0.2, v = -0.1 bends the body but leaves the right arm out.
    shouldBendArm = v > 0.0f;
    // With the default threshold of 0.1, v = 0.25 bends and aims at the upper arm, v = 0 aims
    // there without bending, and v = -0.5 aims at the upper leg. Exactly -0.3 falls in the middle
    // case.
    if (v > bendMinThreshold) {
        shouldBend = true;
        aimBone = PartnerBone(B::RightUpperArm);
        aimOffset = shoulderAimOffset;
        aimRotation = shoulderPatRotation;
    } else if (v < -0.3f) {
        shouldBend = false;
        aimBone = PartnerBone(B::RightUpperLeg);
        aimOffset = legAimOffset;
        aimRotation = legPatRotation;
    } else {
        shouldBend = false;
        aimBone = PartnerBone(B::RightUpperArm);
        aimOffset = shoulderAimOffset;
        aimRotation = shoulderPatRotation;
    }
    engine::Transform* target = hand.Get() ? hand.Get()->target.Get() : nullptr;
    // The offset is in the bone's local space, so it turns with the bone.
    if (target && aimBone.Get()) target->SetPosition(aimBone.Get()->TransformPoint(aimOffset));
    if (auto* rotation = handRotation.Get()) {
        if (engine::Transform* source = rotation->source.Get()) source->SetLocalEulerAngles(aimRotation);
        // Keeps the hand's rotation out of the pose until SetProgress applies handCurve.
        rotation->SetWeight(0.0f);
    }
}

void PatInteraction::SetProgress(float t) {
    if (auto* sl = slide.Get()) sl->SetProgress(t);
    if (shouldBend) {
        if (auto* b = bend.Get()) b->SetProgress(bendCurve.Evaluate(t));
        if (shouldBendArm)
            if (auto* arm = rightArm.Get()) arm->SetProgress(t);
    }
    engine::Transform* target = hand.Get() ? hand.Get()->target.Get() : nullptr;
    // Repeated on each call because the partner's bone moves with its own animation.
    if (target && aimBone.Get()) target->SetPosition(aimBone.Get()->TransformPoint(aimOffset));
    if (auto* rotation = handRotation.Get())
        if (engine::Transform* source = rotation->source.Get()) source->SetLocalEulerAngles(aimRotation);
    // One weight for both constraints, so the hand's reach and its rotation blend in and out
    // together.
    const float w = handCurve.Evaluate(t);
    Weight(hand.Get(), w);
    Weight(handRotation.Get(), w);
}

void PatInteraction::CleanUp() {
    // A later SetProgress then leaves the bend and the right arm alone until Setup decides again.
    shouldBend = false;
    if (auto* sl = slide.Get()) sl->CleanUp();
}

} // namespace qv
