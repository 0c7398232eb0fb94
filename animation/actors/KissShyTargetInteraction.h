/*
 * Declares an interaction with two moving parts, a head aim and a bend, each following its own
 * curve.
 */
#pragma once
// The kissed side of a shy kiss.
#include "animation/actors/ArmController.h"
#include "animation/actors/BaseRigInteractionController.h"
#include "animation/actors/BendController.h"
#include "animation/actors/SlideInteraction.h"

namespace qv {

class KissShyTargetInteraction : public BaseRigInteractionController {
public:
    void Init() override;
    void SetProgress(float normalizedTime) override;
    void Setup(engine::Object* other) override;
    void CleanUp() override;
    void Author(const engine::Json& settings) override;

    // Decided anew by each Setup; SetProgress reads it before driving the bend.
    bool shouldBend = true;
    engine::AnimationCurve bendCurve, headCurve;
    engine::Ref<engine::MultiAimConstraint> head;
    engine::Ref<BendController> bend;
private:
    // Found by Setup and used as the head's aim point in SetProgress.
    engine::Ref<engine::Transform> mouth;
};

} // namespace qv
