/*
 * Holds both hands around the partner's spine bone while the actor slides and bends. Setup
 * measures, prepares the slide and bend, and finds the spine; SetProgress moves the body first and
 * the hand targets after it. Unlike the flags of a shake or a poke, nothing here switches the bend
 * off.
 */
#include "animation/actors/TickleInteraction.h"

namespace qv {

using B = engine::HumanBodyBones;

void TickleInteraction::Author(const engine::Json& s) {
    rightHand = AddTwoBoneIK("RightHandIK");
    leftHand = AddTwoBoneIK("LeftHandIK");
    bend = AddBend(s);
    slide = AddSlide(s);
    handCurve = Curve(s, "handCurve");
    bendCurve = Curve(s, "bendCurve");
    handOffset = Vec(s, "handOffset", handOffset);
}

void TickleInteraction::Init() {
    if (!BindAnimator()) return;
    // The chain starts at the lower arm with the twist joint in the middle, so the upper arm is
    // not part of it.
    Bind(rightHand.Get(), Bone(B::RightLowerArm), Named("lowerArmTwist_R"), Bone(B::RightHand));
    Bind(leftHand.Get(), Bone(B::LeftLowerArm), Named("lowerArmTwist_L"), Bone(B::LeftHand));
    if (auto* b = bend.Get()) b->Init();
    if (auto* sl = slide.Get()) sl->Init();
}

void TickleInteraction::Setup(engine::Object* other) {
    Measure(other);
    if (auto* sl = slide.Get()) sl->Setup(other);
    if (auto* b = bend.Get()) {
        b->SetBendValue(v);
        // d of 0.7 passes 0.05, while 0.6 itself still passes 0.
        b->Setup(d > 0.6f ? 0.05f : 0.0f, 0.1f);
    }
    partnerSpine = PartnerBone(B::Spine);
}

void TickleInteraction::SetProgress(float t) {
    if (auto* sl = slide.Get()) sl->SetProgress(t);
    if (auto* b = bend.Get()) b->SetProgress(bendCurve.Evaluate(t));
    engine::Transform* right = rightHand.Get() ? rightHand.Get()->target.Get() : nullptr;
    engine::Transform* left = leftHand.Get() ? leftHand.Get()->target.Get() : nullptr;
    Place(right, partnerSpine.Get());
    Offset(right, handOffset);
    Place(left, partnerSpine.Get());
    // Negation flips all three axes: the default offset gives the left hand (-0.15, 0.1, -0.05).
    Offset(left, -handOffset);
    const float w = handCurve.Evaluate(t);
    Weight(rightHand.Get(), w);
    Weight(leftHand.Get(), w);
}

// The slide goes back too, so a tickle cut short does not leave the actor moved.
void TickleInteraction::CleanUp() {
    if (auto* sl = slide.Get()) sl->CleanUp();
}

} // namespace qv
