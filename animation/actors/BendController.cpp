/*
 * Bends or stretches the upper body by pulling a chain from spine to head towards a target
 * computed from the hips, a stored head height and the bend value. Init must come first, as it
 * stores the animator and head height. Setup then adjusts the limits for a pair, and SetProgress
 * places the target and sets the weight.
 */
#include "animation/actors/BendController.h"

#include "animation/AnimationUtilities.h"

#include "engine/Mathf.h"
#include "engine/Object.h"

#include <cmath>

namespace qv {

void BendController::Init() {
    animator = GetObject().GetComponentInParent<engine::Animator>();
    engine::Animator* a = animator.Get();
    if (!a) return;
    engine::Transform* head = a->GetBoneTransform(engine::HumanBodyBones::Head);
    hips = a->GetBoneTransform(engine::HumanBodyBones::Hips);
    originalHeadPos = headPos = head ? a->GetTransform().InverseTransformPoint(head->Position()) : engine::Vector3::Zero();
    // Lets a controller that never calls Setup bend by the plain limit.
    maxBend = maxBendPos;
    if (engine::ChainIKConstraint* chain = bendConstraint.Get()) {
        chain->root = a->GetBoneTransform(engine::HumanBodyBones::Spine);
        chain->tip = head;
        chain->SetWeight(0.0f);
    }
    if (engine::Transform* adjustor = bendTargetAdjustor.Get()) {
        adjustor->SetParent(&a->GetTransform());
        adjustor->SetLocalScale(engine::Vector3::One());
        adjustor->SetLocalPosition(engine::Vector3::Zero());
    }
}

void BendController::Setup(float bendIncrease, float headPosIncrease) {
    if (engine::ChainIKConstraint* chain = bendConstraint.Get()) chain->SetWeight(0.0f);
    const float height = AnimationUtilities::GetHeightEstimate(animator.Get());
    headPos = height > 1.5f ? originalHeadPos + engine::Vector3(0.0f, headPosIncrease, 0.0f) : originalHeadPos;
    maxBend = maxBendPos + engine::Vector3(0.0f, -bendIncrease, bendIncrease);
}

// A bend value of 0.2 gives a fifth of the default maximum, (0, -0.08, 0.04); -0.5 gives half of
// the default minBendPos, (0, 0.05, 0). Beyond one either way the full limit holds.
engine::Vector3 BendController::Offset() const {
    return bendValue > 0.0f ? maxBend * engine::Mathf::Clamp01(bendValue) : minBendPos * engine::Mathf::Clamp01(std::fabs(bendValue));
}

void BendController::SetProgress(float constraintWeight) {
    engine::Animator* a = animator.Get();
    engine::Transform* adjustor = bendTargetAdjustor.Get();
    if (!a || !adjustor) return;
    const engine::Transform* hipsBone = hips.Get();
    const engine::Vector3 p = hipsBone ? a->GetTransform().InverseTransformPoint(hipsBone->Position()) : engine::Vector3::Zero();
    // The hips are followed from frame to frame, but the height stays the stored one, so bending
    // the head does not feed back into its own target.
    adjustor->SetLocalPosition({p.x, headPos.y, p.z});
    if (engine::Transform* target = bendTarget.Get()) target->SetPosition(adjustor->TransformPoint(Offset()));
    if (engine::ChainIKConstraint* chain = bendConstraint.Get()) chain->SetWeight(constraintWeight);
}

void BendController::CleanUp() {
    if (engine::ChainIKConstraint* chain = bendConstraint.Get()) chain->SetWeight(0.0f);
    if (engine::Transform* adjustor = bendTargetAdjustor.Get()) {
        adjustor->SetLocalScale(engine::Vector3::One());
        adjustor->SetLocalPosition(engine::Vector3::Zero());
    }
}

} // namespace qv
