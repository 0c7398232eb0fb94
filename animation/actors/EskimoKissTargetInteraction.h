/*
 * Holds the receiver's head aim, bend and two arm controllers, which share a single bend curve.
 */
#pragma once
// The other side of an eskimo kiss.
#include "animation/actors/ArmController.h"
#include "animation/actors/BaseRigInteractionController.h"
#include "animation/actors/BendController.h"
#include "animation/actors/SlideInteraction.h"

namespace qv {

class EskimoKissTargetInteraction : public BaseRigInteractionController {
public:
    void Init() override;
    void SetProgress(float normalizedTime) override;
    void Setup(engine::Object* other) override;
    void CleanUp() override;
    void Author(const engine::Json& settings) override;

    // Both are decided anew in Setup; SetProgress tests the arm flag only inside the bend, so it
    // does nothing alone.
    bool shouldBend = true, shouldBendArm = false;
    engine::AnimationCurve bendCurve;
    engine::Ref<engine::MultiAimConstraint> head;
    engine::Ref<BendController> bend;
    engine::Ref<ArmController> rightArm, leftArm;
private:
    // The partner's mouth, found in Setup and followed by the head aim's source on each
    // SetProgress call.
    engine::Ref<engine::Transform> mouth;
};

} // namespace qv
