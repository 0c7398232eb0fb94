/*
 * Keeps the two hand constraints, their shared curve and the partner's spine, which Setup finds
 * and SetProgress follows.
 */
#pragma once
// Both hands at the partner's sides.
#include "animation/actors/ArmController.h"
#include "animation/actors/BaseRigInteractionController.h"
#include "animation/actors/BendController.h"
#include "animation/actors/SlideInteraction.h"

namespace qv {

class TickleInteraction : public BaseRigInteractionController {
public:
    void Init() override;
    void SetProgress(float normalizedTime) override;
    void Setup(engine::Object* other) override;
    void CleanUp() override;
    void Author(const engine::Json& settings) override;

    // Used as it stands for the right hand and negated for the left, so one setting moves both
    // hands.
    engine::Vector3 handOffset{0.15f, -0.1f, 0.05f};
    engine::AnimationCurve handCurve, bendCurve;
    engine::Ref<engine::TwoBoneIKConstraint> rightHand, leftHand;
    engine::Ref<BendController> bend;
    engine::Ref<SlideInteraction> slide;
private:
    engine::Ref<engine::Transform> partnerSpine;
};

} // namespace qv
