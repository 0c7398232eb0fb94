/*
 * Moves the hips between a crouch and a height that brings the shoulder level with an aim, with
 * two-bone constraints on the feet. Init binds the constraints and plants the foot targets, Decide
 * chooses between bending, jumping and neither and works out the two hip heights, and SetProgress
 * moves between them. Decide needs the hips that Init stores. SetProgress does not test the flags,
 * so following the choice is left to the caller.
 */
#include "animation/actors/CrouchJump.h"

#include "engine/Mathf.h"
#include "engine/Object.h"

namespace qv {

namespace {

// A world point in the space the target's local position is given in.
engine::Vector3 InParentSpace(const engine::Transform* target, const engine::Vector3& world) {
    const engine::Transform* parent = target ? target->Parent() : nullptr;
    return parent ? parent->InverseTransformPoint(world) : world;
}

// The target is placed from the foot's pose at the time of the call and hung under the upper leg's
// parent, so from then on it moves with that bone.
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
    // The foot's frame already carries the actor's scale and place: the point is in the world.
    target->SetPosition(f->TransformPoint(offset));
    target->SetRotation(f->Rotation() * engine::Quaternion::Euler(rot));
}

} // namespace

void CrouchJump::Init(engine::Animator& animator) {
    myHips = animator.GetBoneTransform(engine::HumanBodyBones::Hips);
    if (engine::Transform* target = jumpTarget.Get()) target->SetParent(&animator.GetTransform());
    if (engine::MultiParentConstraint* jump = jumpConstraint.Get()) {
        jump->constrainedObject = myHips;
        // The target drives position only, so the hips keep their animated rotation.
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
    // Bending wins when both thresholds are met; with neither met, both flags stay false.
    if (v > bendThreshold) {
        shouldBend = true;
        return;
    }
    if (!(v < jumpThreshold)) return;
    shouldJump = true;
    myShoulder = animator.GetBoneTransform(engine::HumanBodyBones::RightShoulder);
    const engine::Transform* shoulder = myShoulder.Get();
    // A humanoid rig may have no shoulder bone; the upper arm then stands in.
    if (!shoulder) myShoulder = animator.GetBoneTransform(engine::HumanBodyBones::RightUpperArm);
    shoulder = myShoulder.Get();
    const engine::Transform* hips = myHips.Get();
    if (!hips || !shoulder || !aim) {
        shouldJump = false;
        return;
    }
    // Both heights are measured in the world (h is too) and kept in the target's own space, which
    // the actor's scale and place shape: the hips at the top bring the shoulder to the aim.
    engine::Transform* target = jumpTarget.Get();
    const engine::Vector3 hp = hips->Position();
    // With the aim at 1.5, the shoulder at 1.2 and the hips at 0.8, the hips must rise to 1.5 -
    // 0.4 = 1.1.
    const engine::Vector3 top{hp.x, aim->Position().y - (shoulder->Position().y - hp.y), hp.z};
    const engine::Vector3 lowest{hp.x, hp.y - h * crouchMultiplier, hp.z};
    jumpHeight = InParentSpace(target, top).y;
    lowestHeight = InParentSpace(target, lowest).y;
    // Also settles x and z for the jump, since SetProgress rewrites y alone.
    if (target) target->SetPosition(lowest);
}

void CrouchJump::SetProgress(float t) {
    if (engine::MultiParentConstraint* jump = jumpConstraint.Get()) jump->SetWeight(jumpWeightCurve.Evaluate(t));
    if (engine::Transform* target = jumpTarget.Get()) {
        const engine::Vector3 p = target->LocalPosition();
        // A curve value of 0 gives the lowest height, 1 the jump height and 0.5 the middle; the
        // clamp keeps the hips between the two where the curve overshoots.
        const float y = lowestHeight + (jumpHeight - lowestHeight) * engine::Mathf::Clamp01(jumpPosCurve.Evaluate(t));
        target->SetLocalPosition({p.x, y, p.z});
    }
    const float feet = jumpPosCurve.Evaluate(t);
    if (auto* left = leftFootConstraint.Get()) left->SetWeight(feet);
    if (auto* right = rightFootConstraint.Get()) right->SetWeight(feet);
}

} // namespace qv
