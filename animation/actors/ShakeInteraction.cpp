/*
 * Plays a two-handed shake as a function of normalised time. Author builds the constraints, bend
 * and slide, Init binds them to the skeleton, and Setup settles the choices for one partner.
 * SetProgress then applies those choices at each t, and CleanUp undoes the slide.
 */
#include "animation/actors/ShakeInteraction.h"

namespace qv {

using B = engine::HumanBodyBones;

void ShakeInteraction::Author(const engine::Json& s) {
    leftHand = AddTwoBoneIK("LeftHandIK", true);
    rightHand = AddTwoBoneIK("RightHandIK", true);
    bend = AddBend(s);
    hipsController = AddSlide(s);
    handCurve = Curve(s, "handCurve");
    bendCurve = Curve(s, "bendCurve");
}

void ShakeInteraction::Init() {
    // Without an animator the slide is not initialised either, so its own Setup and SetProgress
    // return early.
    if (!BindAnimator()) return;
    Bind(leftHand.Get(), Bone(B::LeftUpperArm), Bone(B::LeftLowerArm), Bone(B::LeftHand));
    Bind(rightHand.Get(), Bone(B::RightUpperArm), Bone(B::RightLowerArm), Bone(B::RightHand));
    if (auto* b = bend.Get()) b->Init();
    if (auto* sl = hipsController.Get()) sl->Init();
}

void ShakeInteraction::Setup(engine::Object* other) {
    targetShoulders = shouldBend = true;
    newYPos = 0.0f;
    Measure(other);
    Place(rightHand.Get() ? rightHand.Get()->hint.Get() : nullptr, Bone(B::RightLowerArm));
    Place(leftHand.Get() ? leftHand.Get()->hint.Get() : nullptr, Bone(B::LeftLowerArm));
    partnerLeftUpperArm = PartnerBone(B::LeftUpperArm);
    partnerRightUpperArm = PartnerBone(B::RightUpperArm);
    // The slide scales its reach padding by this height, so it has to be set before the slide's
    // Setup below: h of 0.8 with padding 0.3 adds 0.24 to the arm length.
    if (auto* sl = hipsController.Get()) sl->SetMyHeight(h);
    if (auto* b = bend.Get()) b->SetBendValue(v);
    // H - h of 0.6 gives newYPos 0.25, which SetProgress applies as -0.25 in y. At d of exactly
    // 0.2 the shoulders stay the target and the bend stays on.
    if (H - h > 0.0f && d > 0.2f) {
        targetShoulders = false;
        newYPos = (H - h) - 0.35f;
    }
    if (d < 0.2f) shouldBend = false;
    if (auto* sl = hipsController.Get()) sl->Setup(other);
}

void ShakeInteraction::SetProgress(float t) {
    if (auto* sl = hipsController.Get()) sl->SetProgress(t);
    engine::Transform* left = leftHand.Get() ? leftHand.Get()->target.Get() : nullptr;
    engine::Transform* right = rightHand.Get() ? rightHand.Get()->target.Get() : nullptr;
    Place(left, partnerRightUpperArm.Get());
    Place(right, partnerLeftUpperArm.Get());
    if (targetShoulders) {
        const float p = armPositionPadding;
        Offset(left, {-p, 0.0f, -p});
        Offset(right, {p, 0.0f, -p});
    } else {
        const float q = hipsPositionPadding;
        Offset(left, {-q, -newYPos, 0.0f});
        Offset(right, {q, -newYPos, 0.0f});
    }
    const float w = handCurve.Evaluate(t);
    Weight(leftHand.Get(), w);
    Weight(rightHand.Get(), w);
    if (shouldBend)
        if (auto* b = bend.Get()) b->SetProgress(bendCurve.Evaluate(t));
}

void ShakeInteraction::CleanUp() {
    if (auto* sl = hipsController.Get()) sl->CleanUp();
}

} // namespace qv
