/*
 * Holds the parts and per-partner choices of the side whose left hand reaches for the partner, on
 * top of the shared rig controller.
 */
#pragma once
// A hand on the partner's cheek.
#include "animation/actors/ArmController.h"
#include "animation/actors/BaseRigInteractionController.h"
#include "animation/actors/BendController.h"
#include "animation/actors/SlideInteraction.h"

namespace qv {

class CaressActorInteraction : public BaseRigInteractionController {
public:
    void Init() override;
    void SetProgress(float normalizedTime) override;
    void Setup(engine::Object* other) override;
    void CleanUp() override;
    void Author(const engine::Json& settings) override;

    // Both are decided anew in Setup for the partner at hand, and SetProgress only reads them.
    bool shouldBend = true, shouldBendArm = false;
    engine::AnimationCurve handCurve, bendCurve;
    engine::Ref<engine::TwoBoneIKConstraint> hand;
    engine::Ref<BendController> bend;
    engine::Ref<SlideInteraction> slide;
    engine::Ref<ArmController> rightArm;
private:
    engine::Ref<engine::Transform> elbow, jaw;
};

} // namespace qv
