#pragma once
// A test scene's kiss: the head aimed at the partner's mouth and the bend, both by the bend curve,
// and the arms drawn down as the actor bends. Only the target's side gets its own animation.
#include "animation/actors/testscenes/InteractionTestScene.h"

namespace qv {

class KissInteractionTest : public InteractionTestScene {
public:
    KissInteractionTest() { overrides = Overrides::TargetOnly; }

    void Init() override;
    void Setup(engine::Object* other) override;
    void SetProgress(float normalizedTime) override;

    engine::AnimationCurve bendCurve;
    engine::Ref<engine::MultiAimConstraint> head;
    engine::Ref<BendController> bend;
    engine::Ref<ArmController> rightArm, leftArm;

protected:
    void Author(const engine::Json& settings) override;

private:
    engine::Ref<engine::Transform> mouth;
};

} // namespace qv
