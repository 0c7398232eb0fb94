/*
 * Puts the left hand on the partner's face while the body slides and, when the heights differ
 * enough, bends. Author makes the parts, Init binds them to the own bones, Setup measures the
 * partner and decides on the bend, and SetProgress poses from those decisions.
 */
#include "animation/actors/CaressActorInteraction.h"

namespace qv {

using B = engine::HumanBodyBones;

void CaressActorInteraction::Author(const engine::Json& s) {
    hand = AddTwoBoneIK("LeftHandIK");
    bend = AddBend(s);
    slide = AddSlide(s);
    rightArm = AddArm("rightArm", s);
    handCurve = Curve(s, "handCurve");
    bendCurve = Curve(s, "bendCurve");
}

void CaressActorInteraction::Init() {
    if (!BindAnimator()) return;
    elbow = Bone(B::LeftLowerArm);
    Bind(hand.Get(), Bone(B::LeftUpperArm), Bone(B::LeftLowerArm), Bone(B::LeftHand));
    if (auto* b = bend.Get()) b->Init();
    if (auto* sl = slide.Get()) sl->Init();
    if (auto* arm = rightArm.Get()) arm->Init();
}

void CaressActorInteraction::Setup(engine::Object* other) {
    shouldBend = true;
    Measure(other);
    jaw = PartnerNamed("mouth");
    if (auto* b = bend.Get()) b->SetBendValue(v);
    shouldBendArm = v > 0.0f;
    // Heights 1.7 and 1.6 differ by too little to bend, and then the right arm is not driven
    // either, since SetProgress tests shouldBendArm inside shouldBend.
    if (d < 0.2f) {
        shouldBend = false;
        if (h < 1.0f)
            if (auto* sl = slide.Get()) sl->SetMyHeight(h);
    }
    if (auto* sl = slide.Get()) sl->Setup(other);
}

void CaressActorInteraction::SetProgress(float t) {
    if (auto* sl = slide.Get()) sl->SetProgress(t);
    if (auto* ik = hand.Get()) {
        engine::Transform* target = ik->target.Get();
        Place(target, jaw.Get());
        Offset(target, {-0.07f, 0.0f, 0.0f});
        // Turned by -35 degrees about the forearm's own forward axis, because the extra rotation
        // is multiplied on the right.
        if (target && elbow.Get()) target->SetRotation(elbow.Get()->Rotation() * engine::Quaternion::AngleAxis(-35.0f, engine::Vector3::Forward()));
        ik->SetWeight(handCurve.Evaluate(t));
    }
    if (shouldBend) {
        if (auto* b = bend.Get()) b->SetProgress(bendCurve.Evaluate(t));
        if (shouldBendArm)
            if (auto* arm = rightArm.Get()) arm->SetProgress(t);
    }
}

void CaressActorInteraction::CleanUp() {
    if (auto* sl = slide.Get()) sl->CleanUp();
}

} // namespace qv
