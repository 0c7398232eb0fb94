/*
 * Pushes with both hands and the torso on the actor's side; on the other side SetProgress returns
 * at once and writes no weights. Init binds the two arms and the torso chain, and enables the
 * linked HipsTest only for the actor. Setup places the hand targets once, and SetProgress does not
 * move them after the partner.
 */
#include "animation/actors/testscenes/PushTestController.h"

namespace qv {

using B = engine::HumanBodyBones;

void PushTestController::Author(const engine::Json& s) {
    torso = AddChainIK("Torso");
    leftHand = AddTwoBoneIK("LeftHandIK");
    rightHand = AddTwoBoneIK("RightHandIK");
    handWeightCurve = Curve(s, "handWeightCurve");
    torsoWeightCurve = Curve(s, "torsoWeightCurve");
}

void PushTestController::ApplyOverride() {
    auto* a = GetObject().GetComponentInParent<engine::Animator>();
    // Replaces the base class's choice: each side has its own controller here, and the overrides
    // member is not consulted.
    const auto& chosen = isActor ? actorAnimatorController : targetAnimatorController;
    if (a && chosen) a->SetController(chosen);
}

void PushTestController::Init() {
    if (!BindAnimator()) return;
    if (auto* chain = torso.Get()) {
        chain->root = Bone(B::Spine);
        chain->tip = Bone(B::Head);
        Place(chain->target.Get(), Bone(B::Head));
    }
    Bind(leftHand.Get(), Bone(B::LeftUpperArm), Bone(B::LeftLowerArm), Bone(B::LeftHand));
    Bind(rightHand.Get(), Bone(B::RightUpperArm), Bone(B::RightLowerArm), Bone(B::RightHand));
    if (HipsTest* hips = hipsTest.Get()) hips->SetEnabled(isActor);
}

void PushTestController::Setup(engine::Object* partnerObject) {
    Measure(partnerObject);
    engine::Animator* a = animator.Get();
    // A scale of 1.0 against the partner's 0.9 offsets the torso target by 0.1; an equal or larger
    // partner leaves it on the head, where Init put it.
    if (a && partnerObject && partnerObject->GetTransform().LossyScale().y < a->GetTransform().LossyScale().y) {
        Offset(torso.Get() ? torso.Get()->target.Get() : nullptr, {0.0f, 0.0f, 0.1f});
    }
    // The sides are crossed, as for two actors face to face.
    Place(leftHand.Get() ? leftHand.Get()->target.Get() : nullptr, PartnerBone(B::RightUpperArm));
    Place(rightHand.Get() ? rightHand.Get()->target.Get() : nullptr, PartnerBone(B::LeftUpperArm));
}

void PushTestController::SetProgress(float t) {
    if (!isActor) return;
    const float w = handWeightCurve.Evaluate(t);
    Weight(leftHand.Get(), w);
    Weight(rightHand.Get(), w);
    Weight(torso.Get(), torsoWeightCurve.Evaluate(t));
}

} // namespace qv
