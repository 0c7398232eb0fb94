/*
 * Bends the upper body by a curve while the left hand's IK stays at full weight. The hand target
 * sits at zero offset under a holder, so moving the holder moves the target. Init puts the holder
 * on the actor's own hand, and SetProgress carries it to the mouth only when isActor is set.
 */
#include "animation/actors/testscenes/CaressTest.h"

#include "animation/actors/BendController.h"

namespace qv {

using B = engine::HumanBodyBones;

void CaressTest::Author(const engine::Json& s) {
    bend = AddBend(s);
    hand = AddTwoBoneIK("LeftHandIK");
    handTargetParent = Holder("LeftHandTargetParent");
    if (engine::Transform* target = hand.Get() ? hand.Get()->target.Get() : nullptr) {
        target->SetParent(handTargetParent.Get(), false);
        target->SetLocalPosition(engine::Vector3::Zero());
    }
    bendCurve = Curve(s, "bendCurve");
}

void CaressTest::Init() {
    if (!BindAnimator()) return;
    if (auto* b = bend.Get()) b->Init();
    HangBendTarget(bend.Get());
    Bind(hand.Get(), Bone(B::LeftUpperArm), Bone(B::LeftLowerArm), Bone(B::LeftHand));
    Weight(hand.Get(), 1.0f);
    // Until it follows a jaw the target holds the hand where it is.
    Place(handTargetParent.Get(), Bone(B::LeftHand));
}

void CaressTest::Setup(engine::Object* partnerObject) {
    Measure(partnerObject);
    jaw = PartnerNamed("mouth");
    // Init hung this target at the hips' origin, where it stays if there is no head bone.
    PlaceBendTarget(bend.Get(), Bone(B::Head));
}

void CaressTest::SetProgress(float t) {
    ChainWeight(bend.Get(), bendCurve.Evaluate(t));
    if (isActor) Place(handTargetParent.Get(), jaw.Get());
}

} // namespace qv
