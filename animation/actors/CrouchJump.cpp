#include "animation/actors/CrouchJump.h"

#include "engine/Mathf.h"
#include "engine/Object.h"

namespace qv {

namespace {

void PlantFoot(engine::TwoBoneIKConstraint* ik, engine::Transform* target, engine::Animator& animator, engine::HumanBodyBones upper,
               engine::HumanBodyBones lower, engine::HumanBodyBones foot, const engine::Vector3& offset, const engine::Vector3& rot) {
    if (!ik) return;
    engine::Transform* up = animator.GetBoneTransform(upper);
    engine::Transform* f = animator.GetBoneTransform(foot);
    ik->root = up;
    ik->mid = animator.GetBoneTransform(lower);
    ik->tip = f;
    ik->SetWeight(0.0f);
    if (!target || !up || !f) return;
    if (up->Parent()) target->SetParent(up->Parent());
    const float sy = target->LossyScale().y;
    engine::Vector3 at = f->TransformPoint(offset);
    if (sy != 0.0f) at = engine::Vector3(at.x / sy, at.y / sy, at.z / sy);
    target->SetPosition(at);
    target->SetRotation(f->Rotation() * engine::Quaternion::Euler(rot));
}

} // namespace

void CrouchJump::Init(engine::Animator& animator) {
    myHips = animator.GetBoneTransform(engine::HumanBodyBones::Hips);
    if (engine::Transform* target = jumpTarget.Get()) target->SetParent(&animator.GetTransform());
    if (engine::MultiParentConstraint* jump = jumpConstraint.Get()) {
        jump->constrainedObject = myHips;
        jump->constrainRotation = false;
        jump->SetWeight(0.0f);
    }
    using B = engine::HumanBodyBones;
    PlantFoot(leftFootConstraint.Get(), leftFootTarget.Get(), animator, B::LeftUpperLeg, B::LeftLowerLeg, B::LeftFoot, leftFootOffset,
              leftRotOffset);
    PlantFoot(rightFootConstraint.Get(), rightFootTarget.Get(), animator, B::RightUpperLeg, B::RightLowerLeg, B::RightFoot,
              rightFootOffset, rightRotOffset);
}

void CrouchJump::Decide(engine::Animator& animator, float v, float h, const engine::Transform* aim) {
    shouldBend = shouldJump = false;
    if (v > bendThreshold) {
        shouldBend = true;
        return;
    }
    if (!(v < jumpThreshold)) return;
    shouldJump = true;
    myShoulder = animator.GetBoneTransform(engine::HumanBodyBones::RightShoulder);
    const engine::Transform* shoulder = myShoulder.Get();
    if (!shoulder) myShoulder = animator.GetBoneTransform(engine::HumanBodyBones::RightUpperArm);
    shoulder = myShoulder.Get();
    const engine::Transform* hips = myHips.Get();
    float s = animator.GetTransform().LossyScale().y;
    if (s == 0.0f) s = 1.0f;
    if (!hips || !shoulder || !aim) {
        shouldJump = false;
        return;
    }
    const engine::Vector3 hp = hips->Position();
    jumpHeight = (aim->Position().y - (shoulder->Position().y - hp.y)) / s;
    lowestHeight = hp.y - (h * crouchMultiplier) / s;
    if (engine::Transform* target = jumpTarget.Get()) target->SetPosition({hp.x, lowestHeight, hp.z});
}

void CrouchJump::SetProgress(float t) {
    if (engine::MultiParentConstraint* jump = jumpConstraint.Get()) jump->SetWeight(jumpWeightCurve.Evaluate(t));
    if (engine::Transform* target = jumpTarget.Get()) {
        const engine::Vector3 p = target->Position();
        const float y = lowestHeight + (jumpHeight - lowestHeight) * engine::Mathf::Clamp01(jumpPosCurve.Evaluate(t));
        target->SetPosition({p.x, y, p.z});
    }
    const float feet = jumpPosCurve.Evaluate(t);
    if (auto* left = leftFootConstraint.Get()) left->SetWeight(feet);
    if (auto* right = rightFootConstraint.Get()) right->SetWeight(feet);
}

} // namespace qv
