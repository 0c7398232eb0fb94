/*
 * Declares the controller that turns the face to the partner's mouth, with its bend, slide and arm
 * parts.
 */
#pragma once
// The face to the partner's mouth.
#include "animation/actors/ArmController.h"
#include "animation/actors/BaseRigInteractionController.h"
#include "animation/actors/BendController.h"
#include "animation/actors/SlideInteraction.h"

namespace qv {

class KissInteraction : public BaseRigInteractionController {
public:
    void Init() override;
    void SetProgress(float normalizedTime) override;
    void Setup(engine::Object* other) override;
    void CleanUp() override;
    void Author(const engine::Json& settings) override;

    // Both are decided afresh in each Setup and read in SetProgress.
    bool shouldBend = true, shouldSlide = false;
    engine::AnimationCurve bendCurve;
    // Author fills these references to the parts; code using them checks for null.
    engine::Ref<engine::MultiAimConstraint> head;
    engine::Ref<BendController> bend;
    engine::Ref<SlideInteraction> slide;
    engine::Ref<ArmController> rightArm, leftArm;
private:
    // Looked up again in each Setup, because it belongs to the current partner.
    engine::Ref<engine::Transform> mouth;
};

} // namespace qv
