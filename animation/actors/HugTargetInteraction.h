/*
 * Declares the simpler half of a hug, which needs only two hand constraints, one weight curve and
 * a slide.
 */
#pragma once
// The hugged side: both hands round the partner's back.
#include "animation/actors/ArmController.h"
#include "animation/actors/BaseRigInteractionController.h"
#include "animation/actors/BendController.h"
#include "animation/actors/SlideInteraction.h"

namespace qv {

class HugTargetInteraction : public BaseRigInteractionController {
public:
    void Init() override;
    void SetProgress(float normalizedTime) override;
    void Setup(engine::Object* other) override;
    void CleanUp() override;
    void Author(const engine::Json& settings) override;

    engine::AnimationCurve handCurve;
    engine::Ref<engine::TwoBoneIKConstraint> rightHand, leftHand;
    engine::Ref<SlideInteraction> slide;
private:
    // Looked up in Setup for the current partner and read on each SetProgress, so it changes only
    // with a new Setup.
    engine::Ref<engine::Transform> partnerSpine;
};

} // namespace qv
