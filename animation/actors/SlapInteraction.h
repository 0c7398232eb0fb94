/*
 * Holds the parts of a slap and the flags that choose among them. The flags start false, so
 * neither bend nor jump plays before a Setup has turned them on.
 */
#pragma once
// A slap on the partner's cheek; a much shorter actor crouches and jumps to reach.
#include "animation/actors/ArmController.h"
#include "animation/actors/BaseRigInteractionController.h"
#include "animation/actors/BendController.h"
#include "animation/actors/SlideInteraction.h"
#include "animation/actors/CrouchJump.h"

#include <string>

namespace qv {

class SlapInteraction : public BaseRigInteractionController {
public:
    void Init() override;
    void SetProgress(float normalizedTime) override;
    void Setup(engine::Object* other) override;
    void CleanUp() override;
    void Author(const engine::Json& settings) override;

    bool shouldBend = false, shouldJump = false, shouldBendArm = false;
    // The joints are found by name rather than by humanoid bone, and the settings can name others.
    std::string RootName = "lowerArm_R", MidName = "lowerArmTwist_R", TipName = "hand_R";
    engine::Vector3 handSlapRotation{90.0f, -90.0f, 0.0f};
    engine::AnimationCurve handCurve, bendCurve;
    engine::Ref<engine::TwoBoneIKConstraint> hand;
    engine::Ref<BendController> bend;
    // Held by its base type, so no height or padding is passed on: the slide uses the values it
    // already has.
    engine::Ref<BaseInteractionController> slideController;
    engine::Ref<ArmController> leftArm;
    CrouchJump jump;
private:
    engine::Ref<engine::Transform> aim;
};

} // namespace qv
