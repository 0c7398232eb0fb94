/*
 * Holds the initiator's constraints, controllers and curves, along with the choices Setup makes
 * for one partner and SetProgress reads.
 */
#pragma once
// Nose to nose, a hand on the partner's arm.
#include "animation/actors/ArmController.h"
#include "animation/actors/BaseRigInteractionController.h"
#include "animation/actors/BendController.h"
#include "animation/actors/SlideInteraction.h"

namespace qv {

class EskimoKissInteraction : public BaseRigInteractionController {
public:
    void Init() override;
    void SetProgress(float normalizedTime) override;
    void Setup(engine::Object* other) override;
    void CleanUp() override;
    void Author(const engine::Json& settings) override;

    // Setup sets all four again for each partner, so these values count only before it.
    // shouldBendArm has an effect only while shouldBend is true.
    bool shouldBend = true, shouldSlide = false, shouldConstrainArm = false, shouldBendArm = false;
    engine::AnimationCurve bendCurve, armCurve, slidePaddingCurve;
    engine::Ref<engine::MultiAimConstraint> head;
    engine::Ref<engine::TwoBoneIKConstraint> arm;
    engine::Ref<BendController> bend;
    engine::Ref<SlideInteraction> slide;
    engine::Ref<ArmController> rightArm;
private:
    // Looked up again by each Setup, since they belong to the partner and not to this actor.
    engine::Ref<engine::Transform> mouth, partnerRightUpperArm;
};

} // namespace qv
