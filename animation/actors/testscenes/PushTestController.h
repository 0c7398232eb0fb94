#pragma once
// A test scene's push: both hands on the partner's shoulders and the torso leaning in, on the
// actor's side, with the hips placed by a hips test there.
#include "animation/actors/testscenes/HipsTest.h"
#include "animation/actors/testscenes/InteractionTestScene.h"

namespace qv {

class PushTestController : public InteractionTestScene {
public:
    void Init() override;
    void Setup(engine::Object* other) override;
    void SetProgress(float normalizedTime) override;

    std::shared_ptr<const engine::AnimatorController> actorAnimatorController, targetAnimatorController;
    engine::Ref<HipsTest> hipsTest;
    engine::AnimationCurve handWeightCurve, torsoWeightCurve;
    engine::Ref<engine::TwoBoneIKConstraint> leftHand, rightHand;
    engine::Ref<engine::ChainIKConstraint> torso;

protected:
    void Author(const engine::Json& settings) override;
    void ApplyOverride() override;
};

} // namespace qv
