/*
 * Wraps both arms round a partner, aiming the hands either at the shoulders or at the spine.
 * Author and Init prepare the constraints, Setup compares the two characters and sets four flags,
 * and SetProgress follows those flags to slide, bend, place the hand targets and write weights.
 */
#include "animation/actors/HugInteraction.h"

namespace qv {

using B = engine::HumanBodyBones;

void HugInteraction::Author(const engine::Json& s) {
    rightHand = AddTwoBoneIK("RightHandIK");
    leftHand = AddTwoBoneIK("LeftHandIK");
    rightRotation = AddRotation("RightHandRotation");
    leftRotation = AddRotation("LeftHandRotation");
    bend = AddBend(s);
    slide = AddSlide(s);
    handCurve = Curve(s, "handCurve");
    bendCurve = Curve(s, "bendCurve");
    shoulderOffset = Number(s, "shoulderOffset", shoulderOffset);
}

void HugInteraction::Init() {
    if (!BindAnimator()) return;
    // The chain starts at the lower arm with the twist bone as its middle, so the solve works on
    // the forearm and leaves the upper arm out.
    Bind(rightHand.Get(), Bone(B::RightLowerArm), Named("lowerArmTwist_R"), Bone(B::RightHand));
    Bind(leftHand.Get(), Bone(B::LeftLowerArm), Named("lowerArmTwist_L"), Bone(B::LeftHand));
    Bind(rightRotation.Get(), Bone(B::RightHand));
    Bind(leftRotation.Get(), Bone(B::LeftHand));
    if (auto* b = bend.Get()) b->Init();
    if (auto* sl = slide.Get()) sl->Init();
}

void HugInteraction::Setup(engine::Object* other) {
    targetShoulders = shouldTarget = shouldBend = shouldSlide = true;
    Measure(other);
    partnerRightUpperArm = PartnerBone(B::RightUpperArm);
    partnerLeftUpperArm = PartnerBone(B::LeftUpperArm);
    partnerSpine = PartnerBone(B::Spine);
    // Fixed hand angles, set on every Setup but felt only in the spine branch of SetProgress,
    // where the rotation weights are written.
    if (auto* r = rightRotation.Get(); r && r->source.Get()) r->source.Get()->SetLocalEulerAngles({51, -9, 36});
    if (auto* l = leftRotation.Get(); l && l->source.Get()) l->source.Get()->SetLocalEulerAngles({-51, -133, -122});
    if (auto* sl = slide.Get()) {
        // The height is handed over before the slide's own Setup runs.
        sl->SetMyHeight(h);
        sl->Setup(other);
    }
    if (auto* b = bend.Get()) {
        b->SetBendValue(v);
        b->Setup(0.0f, 0.05f);
    }
    // With H - h at 0.1, d 0.3 selects the spine; d 0.1 switches off hands and bend instead. At
    // exactly 0.2 neither branch applies, and the shoulders stay the goal.
    if (H - h > 0.0f && d > 0.2f) {
        targetShoulders = false;
    } else if (d < 0.2f) {
        shouldTarget = false;
        shouldBend = false;
    }
    // Both must be under 1.0 to stop the slide; one alone is not enough.
    if (h < 1.0f && H < 1.0f) shouldSlide = false;
}

void HugInteraction::SetProgress(float t) {
    if (shouldSlide)
        if (auto* sl = slide.Get()) sl->SetProgress(t);
    if (shouldBend)
        if (auto* b = bend.Get()) b->SetProgress(bendCurve.Evaluate(t));
    const float w = handCurve.Evaluate(t);
    engine::Transform* right = rightHand.Get() ? rightHand.Get()->target.Get() : nullptr;
    engine::Transform* left = leftHand.Get() ? leftHand.Get()->target.Get() : nullptr;
    if (targetShoulders) {
        // Sides are crossed, since a partner who faces this character has the left shoulder on
        // this one's right.
        Place(right, partnerLeftUpperArm.Get());
        Offset(right, {0.1f, 0.0f, shoulderOffset});
        Place(left, partnerRightUpperArm.Get());
        Offset(left, {-0.1f, 0.0f, shoulderOffset});
    } else {
        Place(right, partnerSpine.Get());
        Offset(right, {0.3f, 0.0f, 0.15f});
        Place(left, partnerSpine.Get());
        Offset(left, {-0.3f, 0.0f, 0.15f});
        Weight(rightRotation.Get(), w);
        Weight(leftRotation.Get(), w);
    }
    // When this is off the targets still move, but the hand weights are not written.
    if (shouldTarget) {
        Weight(rightHand.Get(), w);
        Weight(leftHand.Get(), w);
    }
}

void HugInteraction::CleanUp() {
    if (auto* sl = slide.Get()) sl->CleanUp();
}

} // namespace qv
