/*
 * Drives two hand IK targets, a head aim, a bend and the hips from normalized time. Author creates
 * the parts, Init binds them to the skeleton, and Setup looks up the partner's bones. SetProgress
 * places the targets at those bones before setting the weights.
 */
#include "animation/actors/PushInteraction.h"

namespace qv {

using B = engine::HumanBodyBones;

void PushInteraction::Author(const engine::Json& s) {
    leftHand = AddTwoBoneIK("LeftHandIK");
    rightHand = AddTwoBoneIK("RightHandIK");
    head = AddAim("HeadAim");
    bend = AddBend(s);
    hipsController = AddSlide(s);
    handWeightCurve = Curve(s, "handWeightCurve");
    bendWeightCurve = Curve(s, "bendWeightCurve");
}

void PushInteraction::Init() {
    if (!BindAnimator()) return;
    Bind(leftHand.Get(), Bone(B::LeftUpperArm), Bone(B::LeftLowerArm), Bone(B::LeftHand));
    Bind(rightHand.Get(), Bone(B::RightUpperArm), Bone(B::RightLowerArm), Bone(B::RightHand));
    if (auto* aim = head.Get()) {
        aim->constrainedObject = Bone(B::Head);
        aim->SetWeight(0.0f);
    }
    if (auto* b = bend.Get()) b->Init();
    if (auto* hips = hipsController.Get()) hips->Init();
}

void PushInteraction::Setup(engine::Object* other) {
    // Raised on each Setup, since an earlier one with a close partner may have cleared it.
    shouldBend = true;
    Measure(other);
    partnerLeftUpperArm = PartnerBone(B::LeftUpperArm);
    partnerRightUpperArm = PartnerBone(B::RightUpperArm);
    partnerHead = PartnerBone(B::Head);
    if (auto* b = bend.Get()) b->SetBendValue(v);
    if (d < 0.1f) shouldBend = false;
    if (auto* hips = hipsController.Get()) hips->Setup(other);
}

void PushInteraction::SetProgress(float t) {
    // The sides are crossed: for two actors facing each other, the partner's right arm is opposite
    // the left hand.
    Place(leftHand.Get() ? leftHand.Get()->target.Get() : nullptr, partnerRightUpperArm.Get());
    Place(rightHand.Get() ? rightHand.Get()->target.Get() : nullptr, partnerLeftUpperArm.Get());
    Place(head.Get() ? head.Get()->source.Get() : nullptr, partnerHead.Get());
    const float w = handWeightCurve.Evaluate(t);
    Weight(leftHand.Get(), w);
    Weight(rightHand.Get(), w);
    const float b = bendWeightCurve.Evaluate(t);
    if (shouldBend)
        if (auto* bc = bend.Get()) bc->SetProgress(b);
    // The head shares the bend's curve but not its switch, so it still aims when shouldBend is
    // false.
    Weight(head.Get(), b);
    // The hips get the plain time, not a curve value.
    if (auto* hips = hipsController.Get()) hips->SetProgress(t);
}

void PushInteraction::CleanUp() {
    if (auto* hips = hipsController.Get()) hips->CleanUp();
}

} // namespace qv
