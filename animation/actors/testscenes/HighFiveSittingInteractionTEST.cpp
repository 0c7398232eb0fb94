/*
 * Lays one hand against the partner's by IK while an aim turns the head and a bend controller
 * moves the body. Init picks the arm from useLeft and Setup picks the partner's hand from the same
 * flag, so it must not change between the two. SetProgress gives the head the same curve value as
 * the bend.
 */
#include "animation/actors/testscenes/HighFiveSittingInteractionTEST.h"

#include "animation/actors/BendController.h"

namespace qv {

using B = engine::HumanBodyBones;

void HighFiveSittingInteractionTEST::Author(const engine::Json& s) {
    hand = AddTwoBoneIK("HandIK");
    head = AddAim("HeadAim");
    bend = AddBend(s);
    handCurve = Curve(s, "handCurve");
    bendCurve = Curve(s, "bendCurve");
}

void HighFiveSittingInteractionTEST::Init() {
    if (!BindAnimator()) return;
    if (useLeft) {
        // The chain starts at the lower arm with the twist bone as its middle joint, so this IK
        // leaves the upper arm to the animation.
        Bind(hand.Get(), Bone(B::LeftLowerArm), Named("lowerArmTwist_L"), Bone(B::LeftHand));
    } else {
        Bind(hand.Get(), Bone(B::RightLowerArm), Named("lowerArmTwist_R"), Bone(B::RightHand));
    }
    // The palm takes the partner's palm's turn, not only its place.
    if (auto* ik = hand.Get()) ik->targetRotationWeight = 1.0f;
    if (auto* aim = head.Get()) aim->constrainedObject = Bone(B::Head);
    if (auto* b = bend.Get()) b->Init();
}

void HighFiveSittingInteractionTEST::Setup(engine::Object* partnerObject) {
    Measure(partnerObject);
    // Facing each other, a left hand meets the partner's right.
    partnerHand = PartnerBone(useLeft ? B::RightMiddleProximal : B::LeftMiddleProximal);
    partnerHead = PartnerBone(B::Head);
    if (auto* b = bend.Get()) b->SetBendValue(v);
}

void HighFiveSittingInteractionTEST::SetProgress(float t) {
    if (auto* ik = hand.Get()) {
        engine::Transform* target = ik->target.Get();
        if (const engine::Transform* theirs = partnerHand.Get(); target && theirs) {
            target->SetPosition(theirs->Position());
            // The half turn is multiplied on the right, so it is about the partner bone's own X
            // axis and leaves the target's Y and Z axes opposite to that bone's.
            target->SetRotation(theirs->Rotation() * engine::Quaternion::AngleAxis(180.0f, engine::Vector3::Right()));
        }
        ik->SetWeight(handCurve.Evaluate(t));
    }
    Place(head.Get() ? head.Get()->source.Get() : nullptr, partnerHead.Get());
    const float b = bendCurve.Evaluate(t);
    if (auto* bc = bend.Get()) bc->SetProgress(b);
    Weight(head.Get(), b);
}

} // namespace qv
