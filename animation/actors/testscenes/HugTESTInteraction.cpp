/*
 * Brings each hand to the partner's opposite shoulder while the upper arms turn and the actor
 * slides. Setup settles what stays fixed: whether the hands go to shoulder height, how far below
 * it they go otherwise, and their resting turns. SetProgress rebuilds both hand targets from those
 * values and the partner's present shoulders, then gives all four constraints the same weight.
 * CleanUp only passes the call on to the slide.
 */
#include "animation/actors/testscenes/HugTESTInteraction.h"

#include "animation/actors/SlideInteraction.h"

#include <initializer_list>

namespace qv {

using B = engine::HumanBodyBones;

void HugTESTInteraction::Author(const engine::Json& s) {
    rightUpperArm = AddRotation("RightUpperArmRotation");
    leftUpperArm = AddRotation("LeftUpperArmRotation");
    rightHand = AddTwoBoneIK("RightHandIK");
    leftHand = AddTwoBoneIK("LeftHandIK");
    // The upper arms turn before the forearms reach, so the hands reach from where the elbows end up.
    for (engine::MultiRotationConstraint* r : {leftUpperArm.Get(), rightUpperArm.Get()}) {
        // Each call moves its object to the front, so the right upper arm ends up first and the
        // left one second.
        if (r) r->GetTransform().SetAsFirstSibling();
    }
    slide = AddSlide(s);
    handCurve = Curve(s, "handCurve");
    shoulderOffset = Number(s, "shoulderOffset", shoulderOffset);
    rightHandRotation = Vec(s, "rightHandRotation", rightHandRotation);
    leftHandRotation = Vec(s, "leftHandRotation", leftHandRotation);
}

void HugTESTInteraction::Init() {
    if (!BindAnimator()) return;
    Bind(rightUpperArm.Get(), Bone(B::RightUpperArm));
    Bind(leftUpperArm.Get(), Bone(B::LeftUpperArm));
    for (engine::MultiRotationConstraint* r : {rightUpperArm.Get(), leftUpperArm.Get()}) {
        engine::Transform* source = r ? r->source.Get() : nullptr;
        // Both sides get the same -30 degrees. The turn is multiplied on the right, so it is about
        // the source's own forward axis and adds to the rotation already there.
        if (source) source->SetLocalRotation(source->LocalRotation() * engine::Quaternion::AngleAxis(-30.0f, engine::Vector3::Forward()));
    }
    // The twist bone serves as the middle joint, so this IK leaves the upper arm to its rotation
    // constraint.
    Bind(rightHand.Get(), Bone(B::RightLowerArm), Named("lowerArmTwist_R"), Bone(B::RightHand));
    Bind(leftHand.Get(), Bone(B::LeftLowerArm), Named("lowerArmTwist_L"), Bone(B::LeftHand));
    if (auto* sl = slide.Get()) sl->Init();
}

void HugTESTInteraction::Setup(engine::Object* partnerObject) {
    Measure(partnerObject);
    partnerLeftShoulder = PartnerBone(B::LeftUpperArm);
    partnerRightShoulder = PartnerBone(B::RightUpperArm);
    // A difference of 0.3 sends the hands 0.3 below the shoulders with the target's rotation at
    // full weight; 0.15 keeps them at the shoulders with gap 0 and rotation weight 0. The negated
    // test sends a NaN difference to the shoulders as well.
    targetShoulders = !(H - h > 0.2f);
    gap = targetShoulders ? 0.0f : H - h;
    for (engine::TwoBoneIKConstraint* ik : {rightHand.Get(), leftHand.Get()}) {
        if (ik) ik->targetRotationWeight = targetShoulders ? 0.0f : 1.0f;
    }
    // The hands' turns as the animation has them now, in the actor's frame: read from the hands
    // every frame they would be the rig's own result, turned again each time.
    const engine::Quaternion toActor = animator.Get() ? animator.Get()->GetTransform().Rotation().Inverse() : engine::Quaternion::Identity();
    const engine::Transform* right = Bone(B::RightHand);
    const engine::Transform* left = Bone(B::LeftHand);
    rightHandRest = right ? toActor * right->Rotation() : engine::Quaternion::Identity();
    leftHandRest = left ? toActor * left->Rotation() : engine::Quaternion::Identity();
    if (auto* sl = slide.Get()) sl->Setup(partnerObject);
}

void HugTESTInteraction::Reach(engine::TwoBoneIKConstraint* ik, const engine::Quaternion& hand, const engine::Transform* shoulder,
                               const engine::Vector3& turn) const {
    engine::Transform* target = ik ? ik->target.Get() : nullptr;
    const engine::Animator* a = animator.Get();
    if (!target || !shoulder || !a) return;
    target->SetPosition(shoulder->Position());
    // Undoes toActor with the actor's present rotation, so the resting turn follows the actor if
    // it has turned since Setup.
    target->SetRotation(a->GetTransform().Rotation() * hand);
    Offset(target, {0.0f, 0.0f, shoulderOffset});
    if (!targetShoulders) {
        // The drop is along world Y, while the extra turn below is about the target's own axes.
        target->SetPosition(target->Position() - engine::Vector3(0.0f, gap, 0.0f));
        target->SetRotation(target->Rotation() * engine::Quaternion::Euler(turn));
    }
}

void HugTESTInteraction::SetProgress(float t) {
    // Slid first, so the targets are where the partner is after this frame's slide.
    if (auto* sl = slide.Get()) sl->SetProgress(t);
    Reach(rightHand.Get(), rightHandRest, partnerLeftShoulder.Get(), rightHandRotation);
    Reach(leftHand.Get(), leftHandRest, partnerRightShoulder.Get(), leftHandRotation);
    const float w = handCurve.Evaluate(t);
    for (engine::RigConstraint* c : std::initializer_list<engine::RigConstraint*>{rightUpperArm.Get(), leftUpperArm.Get(), rightHand.Get(), leftHand.Get()}) {
        Weight(c, w);
    }
}

void HugTESTInteraction::CleanUp() {
    if (auto* sl = slide.Get()) sl->CleanUp();
}

} // namespace qv
