/*
 * Drives both arms and the bend from two curves. Init binds the constraints to this side's bones,
 * Setup looks up the partner's upper arms, and SetProgress places the hand targets on them anew at
 * each call, so Setup has to run first.
 */
#include "animation/actors/testscenes/ShakeTest.h"

#include "animation/actors/BendController.h"

namespace qv {

using B = engine::HumanBodyBones;

void ShakeTest::Author(const engine::Json& s) {
    bend = AddBend(s);
    leftHand = AddTwoBoneIK("LeftHandIK");
    rightHand = AddTwoBoneIK("RightHandIK");
    bendCurve = Curve(s, "bendCurve");
    handCurve = Curve(s, "handCurve");
}

void ShakeTest::Init() {
    if (!BindAnimator()) return;
    if (!head.Get()) head = Bone(B::Head);
    if (auto* b = bend.Get()) b->Init();
    HangBendTarget(bend.Get());
    Bind(leftHand.Get(), Bone(B::LeftUpperArm), Bone(B::LeftLowerArm), Bone(B::LeftHand));
    Bind(rightHand.Get(), Bone(B::RightUpperArm), Bone(B::RightLowerArm), Bone(B::RightHand));
}

void ShakeTest::Setup(engine::Object* partnerObject) {
    Measure(partnerObject);
    partnerLeftArm = PartnerBone(B::LeftUpperArm);
    partnerRightArm = PartnerBone(B::RightUpperArm);
    if (isActor) PlaceBendTarget(bend.Get(), head.Get());
}

void ShakeTest::SetProgress(float t) {
    // The target side stops here: no hand target is moved and no weight is written.
    if (!isActor) return;
    engine::Transform* left = leftHand.Get() ? leftHand.Get()->target.Get() : nullptr;
    engine::Transform* right = rightHand.Get() ? rightHand.Get()->target.Get() : nullptr;
    // The two face each other, so the partner's right arm is on this one's left.
    Place(left, partnerRightArm.Get());
    Offset(left, {-0.05f, 0.0f, 0.0f});
    Place(right, partnerLeftArm.Get());
    Offset(right, {0.05f, 0.0f, 0.0f});
    ChainWeight(bend.Get(), bendCurve.Evaluate(t));
    const float w = handCurve.Evaluate(t);
    Weight(leftHand.Get(), w);
    Weight(rightHand.Get(), w);
}

} // namespace qv
