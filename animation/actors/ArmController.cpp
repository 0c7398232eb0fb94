/*
 * Binds an arm chain to the actor's own bones and, for a given progress, moves its target to the
 * lower leg and sets the pull from a curve. Init has to run first: until it has found the bones,
 * SetProgress has nothing to copy from.
 */
#include "animation/actors/ArmController.h"

#include "engine/Object.h"
#include "host/helpers/TransformHelp.h"

namespace qv {

void ArmController::Init() {
    animator = GetObject().GetComponentInParent<engine::Animator>();
    engine::Animator* a = animator.Get();
    if (!a) return;
    engine::Transform* top = &a->GetTransform();
    myLowerLeg = TransformHelp::FindChildRecursive(top, legToTarget);
    myLowerArm = TransformHelp::FindChildRecursive(top, armMid);
    myHand = TransformHelp::FindChildRecursive(top, armTip);
    if (engine::ChainIKConstraint* chain = armConstraint.Get()) {
        chain->root = TransformHelp::FindChildRecursive(top, armRoot);
        chain->tip = myHand;
        chain->SetWeight(0.0f);
    }
}

void ArmController::SetProgress(float normalizedTime) {
    engine::Transform* target = armTarget.Get();
    if (target) {
        if (const engine::Transform* leg = myLowerLeg.Get()) target->SetPosition(leg->Position());
        if (const engine::Transform* arm = myLowerArm.Get()) target->SetRotation(arm->Rotation());
        // The offset is in the frame of the target's parent, not the leg's, so turning the leg
        // does not turn it.
        target->SetLocalPosition(target->LocalPosition() + handOffsetFromLeg);
    }
    if (engine::ChainIKConstraint* chain = armConstraint.Get()) chain->SetWeight(armCurve.Evaluate(normalizedTime));
}

} // namespace qv
