#pragma once
// The other side of a handshake.
#include "animation/actors/ArmController.h"
#include "animation/actors/BaseRigInteractionController.h"
#include "animation/actors/BendController.h"
#include "animation/actors/SlideInteraction.h"

namespace qv {

class HandshakeTargetInteraction : public BaseRigInteractionController {
public:
    void Init() override;
    void SetProgress(float normalizedTime) override;
    void Setup(engine::Object* other) override;
    void CleanUp() override;
    void Author(const engine::Json& settings) override;

    bool shouldBend = true, shouldTargetHand = true, isTaller = false;
    engine::AnimationCurve handCurve, bendCurve;
    engine::Ref<engine::TwoBoneIKConstraint> hand;
    engine::Ref<engine::MultiAimConstraint> head;
    engine::Ref<BendController> bend;
    engine::Ref<ArmController> leftArm;
private:
    engine::Ref<engine::Transform> elbow, partnerHead, partnerHand;
};

} // namespace qv
