/*
 * Holds the parts of the caressed side: a bend, a slide and two optional arms, with no hand
 * constraint of its own.
 */
#pragma once
// The caressed side: only leans to the partner's height.
#include "animation/actors/ArmController.h"
#include "animation/actors/BaseRigInteractionController.h"
#include "animation/actors/BendController.h"
#include "animation/actors/SlideInteraction.h"

namespace qv {

class CaressTargetInteraction : public BaseRigInteractionController {
public:
    void Init() override;
    void SetProgress(float normalizedTime) override;
    void Setup(engine::Object* other) override;
    void CleanUp() override;
    void Author(const engine::Json& settings) override;

    // Setup sets both for the current partner; shouldBendArm counts only while shouldBend holds.
    bool shouldBend = true, shouldBendArm = false;
    engine::AnimationCurve bendCurve;
    engine::Ref<BendController> bend;
    engine::Ref<SlideInteraction> slide;
    engine::Ref<ArmController> rightArm, leftArm;
};

} // namespace qv
