/*
 * Keeps what a poke needs between Setup and SetProgress: the partner's chest, the bend decision
 * and the parts to drive.
 */
#pragma once
// A finger poking the partner's chest.
#include "animation/actors/ArmController.h"
#include "animation/actors/BaseRigInteractionController.h"
#include "animation/actors/BendController.h"
#include "animation/actors/SlideInteraction.h"

namespace qv {

class TeaseInteraction : public BaseRigInteractionController {
public:
    void Init() override;
    void SetProgress(float normalizedTime) override;
    void Setup(engine::Object* other) override;
    void CleanUp() override;
    void Author(const engine::Json& settings) override;

    bool shouldBend = true;
    engine::AnimationCurve handCurve, bendCurve;
    engine::Ref<engine::TwoBoneIKConstraint> hand;
    engine::Ref<BendController> bend;
    // The concrete type gives Setup access to the slide's height and padding, which the slide's
    // CleanUp resets only for the padding.
    engine::Ref<SlideInteraction> slide;
private:
    engine::Ref<engine::Transform> partnerChest;
};

} // namespace qv
