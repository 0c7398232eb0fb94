/*
 * Pokes the partner's chest with the right index finger. The slide brings the actor within reach,
 * then the hand target is placed on the chest bone found in Setup and weighted by handCurve.
 */
#include "animation/actors/TeaseInteraction.h"

namespace qv {

using B = engine::HumanBodyBones;

void TeaseInteraction::Author(const engine::Json& s) {
    hand = AddTwoBoneIK("RightHandIK");
    bend = AddBend(s);
    slide = AddSlide(s);
    handCurve = Curve(s, "handCurve");
    bendCurve = Curve(s, "bendCurve");
}

void TeaseInteraction::Init() {
    if (!BindAnimator()) return;
    // The chain ends at the index finger, not the hand, so the fingertip bone is what meets the
    // target.
    Bind(hand.Get(), Bone(B::RightUpperArm), Bone(B::RightLowerArm), Bone(B::RightIndexDistal));
    if (auto* b = bend.Get()) b->Init();
    if (auto* sl = slide.Get()) sl->Init();
}

void TeaseInteraction::Setup(engine::Object* other) {
    shouldBend = true;
    Measure(other);
    if (auto* sl = slide.Get()) {
        sl->SetMyHeight(h);
        // Must precede the slide's Setup, which multiplies it by the height: h of 0.8 adds 0.24 to
        // the reach, h of 1.2 adds 0.42.
        sl->SetReachPadding(h < 1.0f ? 0.3f : 0.35f);
        sl->Setup(other);
    }
    if (auto* b = bend.Get()) {
        b->SetBendValue(v);
        b->Setup(0.0f, 0.05f);
    }
    if (d < 0.2f) shouldBend = false;
    partnerChest = PartnerBone(B::Chest);
}

void TeaseInteraction::SetProgress(float t) {
    if (auto* sl = slide.Get()) sl->SetProgress(t);
    engine::Transform* target = hand.Get() ? hand.Get()->target.Get() : nullptr;
    Place(target, partnerChest.Get());
    Offset(target, {0.0f, 0.0f, -0.15f});
    Weight(hand.Get(), handCurve.Evaluate(t));
    if (shouldBend)
        if (auto* b = bend.Get()) b->SetProgress(bendCurve.Evaluate(t));
}

void TeaseInteraction::CleanUp() {
    if (auto* sl = slide.Get()) sl->CleanUp();
}

} // namespace qv
