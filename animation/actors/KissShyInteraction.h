/*
 * Declares the kissing side as a rig interaction built from a head aim, a body bend, a slide and a
 * crouch jump. The curves and the three switches are public, while the partner's mouth is kept
 * private to the class.
 */
#pragma once
// A shy kiss: a much shorter actor crouches and jumps to the partner's mouth.
#include "animation/actors/ArmController.h"
#include "animation/actors/BaseRigInteractionController.h"
#include "animation/actors/BendController.h"
#include "animation/actors/SlideInteraction.h"
#include "animation/actors/CrouchJump.h"

namespace qv {

class KissShyInteraction : public BaseRigInteractionController {
public:
    void Init() override;
    void SetProgress(float normalizedTime) override;
    void Setup(engine::Object* other) override;
    void CleanUp() override;
    void Author(const engine::Json& settings) override;

    bool shouldSlide = true, shouldBend = false, shouldJump = false;
    engine::AnimationCurve bendCurve, headCurve, slideMultipler;
    engine::Ref<engine::MultiAimConstraint> head;
    engine::Ref<BendController> bend;
    engine::Ref<SlideInteraction> slide;
    // Held by value, so the jump's state lives as long as this object; the other parts are
    // references.
    CrouchJump jump;
private:
    engine::Ref<engine::Transform> mouth;
};

} // namespace qv
