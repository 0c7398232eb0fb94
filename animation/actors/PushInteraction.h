/*
 * Declares a push made of two hand constraints, a head aim, a bend and a hip movement, with one
 * curve for the hands and another shared by bend and head.
 */
#pragma once
// Both hands on the partner's shoulders, the head aimed at the partner's head.
#include "animation/actors/ArmController.h"
#include "animation/actors/BaseRigInteractionController.h"
#include "animation/actors/BendController.h"
#include "animation/actors/SlideInteraction.h"

namespace qv {

class PushInteraction : public BaseRigInteractionController {
public:
    void Init() override;
    void SetProgress(float normalizedTime) override;
    void Setup(engine::Object* other) override;
    void CleanUp() override;
    void Author(const engine::Json& settings) override;

    bool shouldBend = true;
    engine::AnimationCurve handWeightCurve, bendWeightCurve;
    engine::Ref<engine::TwoBoneIKConstraint> leftHand, rightHand;
    engine::Ref<engine::MultiAimConstraint> head;
    engine::Ref<BendController> bend;
    // Held as the base type, so the push drives it through the common interaction calls.
    engine::Ref<BaseInteractionController> hipsController;
private:
    // Looked up in Setup for the current partner and read on each SetProgress.
    engine::Ref<engine::Transform> partnerLeftUpperArm, partnerRightUpperArm, partnerHead;
};

} // namespace qv
