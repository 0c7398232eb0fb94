#pragma once
// Draws a hand towards a point near the actor's own lower leg while the actor bends down, with a
// chain IK over the arm.
#include "engine/AnimationCurve.h"
#include "engine/Animator.h"
#include "engine/ChainIKConstraint.h"
#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/Vector3.h"

#include <string>

namespace qv {

class ArmController : public engine::Component {
public:
    void Init();
    void Setup() {}
    void Cleanup() {}
    void SetProgress(float normalizedTime);

    engine::Ref<engine::ChainIKConstraint> armConstraint;
    engine::Ref<engine::Transform> armTarget;
    engine::AnimationCurve armCurve;
    engine::Vector3 handOffsetFromLeg;
    std::string armRoot, armMid, armTip, legToTarget;

private:
    engine::Ref<engine::Animator> animator;
    engine::Ref<engine::Transform> myLowerLeg, myLowerArm, myHand;
};

} // namespace qv
