#pragma once
// The crouch and jump a shorter actor makes so that its shoulder reaches the partner's mouth: a
// parent constraint on the hips follows a target that dips and rises, and the feet stay planted
// with two-bone IK.
#include "engine/AnimationCurve.h"
#include "engine/Animator.h"
#include "engine/MultiParentConstraint.h"
#include "engine/Ref.h"
#include "engine/TwoBoneIKConstraint.h"
#include "engine/Vector3.h"

namespace qv {

class CrouchJump {
public:
    engine::Ref<engine::MultiParentConstraint> jumpConstraint;
    engine::Ref<engine::TwoBoneIKConstraint> leftFootConstraint, rightFootConstraint;
    engine::Ref<engine::Transform> jumpTarget, leftFootTarget, rightFootTarget;
    engine::Vector3 leftFootOffset{0.0f, 0.1f, -0.1f}, rightFootOffset{0.0f, 0.1f, -0.1f};
    engine::Vector3 leftRotOffset, rightRotOffset;
    float bendThreshold = 0.1f;
    float jumpThreshold = -0.3f;
    float crouchMultiplier = 0.1f;
    engine::AnimationCurve jumpWeightCurve, jumpPosCurve;
    engine::Ref<engine::Transform> myHips, myShoulder;
    // The jump target's heights at the top and the bottom, in the target's parent's space.
    float jumpHeight = 0.0f, lowestHeight = 0.0f;
    bool shouldBend = false, shouldJump = false;

    void Init(engine::Animator& animator);
    // v: the bend value; h: own height estimate; aim: the partner's mouth.
    void Decide(engine::Animator& animator, float v, float h, const engine::Transform* aim);
    void SetProgress(float t);
};

} // namespace qv
