/*
 * Keeps the decisions of Setup in fields, so SetProgress can run at each t without measuring the
 * partner again.
 */
#pragma once
// Both hands on the partner's shoulders (or lower on a clearly taller partner), shaking them.
#include "animation/actors/ArmController.h"
#include "animation/actors/BaseRigInteractionController.h"
#include "animation/actors/BendController.h"
#include "animation/actors/SlideInteraction.h"

namespace qv {

class ShakeInteraction : public BaseRigInteractionController {
public:
    void Init() override;
    void SetProgress(float normalizedTime) override;
    void Setup(engine::Object* other) override;
    void CleanUp() override;
    void Author(const engine::Json& settings) override;

    bool targetShoulders = true, shouldBend = true;
    // newYPos and hipsPositionPadding count only while targetShoulders is false;
    // armPositionPadding only while it is true.
    float armPositionPadding = 0.07f, hipsPositionPadding = 0.1f, newYPos = 0.0f;
    engine::AnimationCurve handCurve, bendCurve;
    engine::Ref<engine::TwoBoneIKConstraint> leftHand, rightHand;
    engine::Ref<BendController> bend;
    // Held as the concrete slide type because Setup needs SetMyHeight, which the slide class
    // itself declares.
    engine::Ref<SlideInteraction> hipsController;
private:
    engine::Ref<engine::Transform> partnerLeftUpperArm, partnerRightUpperArm;
};

} // namespace qv
