/*
 * Plays the hugged side, with both hands aimed at the partner's spine and a slide that runs on
 * every progress step. There are no flags to choose a variant here; Setup only measures, finds the
 * spine and prepares the slide, so it must come before SetProgress.
 */
#include "animation/actors/HugTargetInteraction.h"

namespace qv {

using B = engine::HumanBodyBones;

void HugTargetInteraction::Author(const engine::Json& s) {
    rightHand = AddTwoBoneIK("RightHandIK");
    leftHand = AddTwoBoneIK("LeftHandIK");
    slide = AddSlide(s);
    handCurve = Curve(s, "handCurve");
}

void HugTargetInteraction::Init() {
    if (!BindAnimator()) return;
    Bind(rightHand.Get(), Bone(B::RightLowerArm), Named("lowerArmTwist_R"), Bone(B::RightHand));
    Bind(leftHand.Get(), Bone(B::LeftLowerArm), Named("lowerArmTwist_L"), Bone(B::LeftHand));
    if (auto* sl = slide.Get()) sl->Init();
}

void HugTargetInteraction::Setup(engine::Object* other) {
    Measure(other);
    partnerSpine = PartnerBone(B::Spine);
    if (auto* sl = slide.Get()) sl->Setup(other);
}

void HugTargetInteraction::SetProgress(float t) {
    if (auto* sl = slide.Get()) sl->SetProgress(t);
    engine::Transform* right = rightHand.Get() ? rightHand.Get()->target.Get() : nullptr;
    engine::Transform* left = leftHand.Get() ? leftHand.Get()->target.Get() : nullptr;
    Place(right, partnerSpine.Get());
    // Equal and opposite sideways shifts keep the two hands 0.2 apart around the one spine bone.
    Offset(right, {0.1f, 0.0f, 0.1f});
    Place(left, partnerSpine.Get());
    Offset(left, {-0.1f, 0.0f, 0.1f});
    // One curve value serves both hands, so they fade in and out together.
    const float w = handCurve.Evaluate(t);
    Weight(rightHand.Get(), w);
    Weight(leftHand.Get(), w);
}

void HugTargetInteraction::CleanUp() {
    if (auto* sl = slide.Get()) sl->CleanUp();
}

} // namespace qv
