/*
 * Declares an interaction whose arm chain is chosen by bone names in its settings, not fixed in
 * code.
 */
#pragma once
// The palm against the partner's palm, the head aimed at the partner's head.
#include "animation/actors/ArmController.h"
#include "animation/actors/BaseRigInteractionController.h"
#include "animation/actors/BendController.h"
#include "animation/actors/SlideInteraction.h"

#include <string>

namespace qv {

class HighFiveInteraction : public BaseRigInteractionController {
public:
    void Init() override;
    void SetProgress(float normalizedTime) override;
    void Setup(engine::Object* other) override;
    void CleanUp() override;
    void Author(const engine::Json& settings) override;

    // Setup works these out again for each partner, so values set by hand do not outlast it.
    bool shouldBend = true, shouldBendArm = false;
    // Read by Init, except the target bone, which Setup looks up on the partner.
    std::string handConstraintRoot, handConstraintMid, handConstraintTip, handConstraintTargetBone;
    engine::AnimationCurve handCurve, bendCurve;
    engine::Ref<engine::TwoBoneIKConstraint> handConstriant;
    engine::Ref<engine::MultiAimConstraint> head;
    engine::Ref<BendController> bend;
    engine::Ref<ArmController> leftArm;
private:
    engine::Ref<engine::Transform> partnerHand, partnerHead;
};

} // namespace qv
