/*
 * Holds the authored curves and offsets of a pat, the references to its rig parts, and the choice
 * made for the current partner.
 */
#pragma once
// A pat on the partner's shoulder, or on the leg of a much shorter partner.
#include "animation/actors/ArmController.h"
#include "animation/actors/BaseRigInteractionController.h"
#include "animation/actors/BendController.h"
#include "animation/actors/SlideInteraction.h"

namespace qv {

class PatInteraction : public BaseRigInteractionController {
public:
    void Init() override;
    void SetProgress(float normalizedTime) override;
    void Setup(engine::Object* other) override;
    void CleanUp() override;
    void Author(const engine::Json& settings) override;

    bool shouldBend = false, shouldBendArm = false;
    // bendValue keeps v from the latest Setup; v has to exceed bendMinThreshold for the body to
    // bend.
    float bendValue = 0.0f, bendMinThreshold = 0.1f;
    // The offsets are local to the bone aimed at; the rotations are local Euler angles for the
    // source of the hand's rotation constraint.
    engine::Vector3 shoulderAimOffset, legAimOffset, shoulderPatRotation, legPatRotation;
    engine::AnimationCurve handCurve, bendCurve;
    engine::Ref<engine::TwoBoneIKConstraint> hand;
    engine::Ref<engine::MultiRotationConstraint> handRotation;
    engine::Ref<BendController> bend;
    engine::Ref<SlideInteraction> slide;
    engine::Ref<ArmController> rightArm;
private:
    // Written by Setup; while it is empty, the hand target is not moved.
    engine::Ref<engine::Transform> aimBone;
    engine::Vector3 aimOffset, aimRotation;
};

} // namespace qv
