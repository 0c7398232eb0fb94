#pragma once
// Puts both hands on the partner's shoulders (or round the back of a clearly taller partner), bending and sliding to reach.
#include "animation/actors/ArmController.h"
#include "animation/actors/BaseRigInteractionController.h"
#include "animation/actors/BendController.h"
#include "animation/actors/SlideInteraction.h"

namespace qv {

class HugInteraction : public BaseRigInteractionController {
public:
    void Init() override;
    void SetProgress(float normalizedTime) override;
    void Setup(engine::Object* other) override;
    void CleanUp() override;
    void Author(const engine::Json& settings) override;

    bool targetShoulders = true, shouldTarget = true, shouldBend = true, shouldSlide = true;
    float shoulderOffset = 0.1f;
    engine::AnimationCurve handCurve, bendCurve;
    engine::Ref<engine::TwoBoneIKConstraint> rightHand, leftHand;
    engine::Ref<engine::MultiRotationConstraint> rightRotation, leftRotation;
    engine::Ref<BendController> bend;
    engine::Ref<SlideInteraction> slide;
private:
    engine::Ref<engine::Transform> partnerRightUpperArm, partnerLeftUpperArm, partnerSpine;
};

} // namespace qv
