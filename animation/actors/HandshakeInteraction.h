#pragma once
// The hand to the partner's hand, the head aimed at the partner's head.
#include "animation/actors/ArmController.h"
#include "animation/actors/BaseRigInteractionController.h"
#include "animation/actors/BendController.h"
#include "animation/actors/SlideInteraction.h"

namespace qv {

class HandshakeInteraction : public BaseRigInteractionController {
public:
    HandshakeInteraction() = default;

    void Init() override;
    void SetProgress(float normalizedTime) override;
    void Setup(engine::Object* other) override;
    void CleanUp() override;
    void Author(const engine::Json& settings) override;

    bool shouldTargetHand = true, shouldBend = true, shouldSlide = true, isTaller = false;
    engine::AnimationCurve handCurve, bendCurve;
    engine::Ref<engine::TwoBoneIKConstraint> hand;
    engine::Ref<engine::MultiAimConstraint> head;
    engine::Ref<BendController> bend;
    engine::Ref<SlideInteraction> slide;
    engine::Ref<ArmController> leftArm;
protected:
    // The other side shakes the same way but stays where it stands: no slide.
    explicit HandshakeInteraction(bool withSlide) : withSlide_(withSlide) {}

private:
    bool withSlide_ = true;
    engine::Ref<engine::Transform> elbow, partnerHead, partnerHand;
};

} // namespace qv
