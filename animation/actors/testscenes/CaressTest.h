#pragma once
// A test scene's caress: the left hand to the partner's mouth on the actor's side, the upper body
// bent towards a target fixed in the head's frame when the scene starts.
#include "animation/actors/testscenes/InteractionTestScene.h"

namespace qv {

class CaressTest : public InteractionTestScene {
public:
    void Init() override;
    void Setup(engine::Object* other) override;
    void SetProgress(float normalizedTime) override;

    engine::AnimationCurve bendCurve;
    engine::Ref<BendController> bend;
    engine::Ref<engine::TwoBoneIKConstraint> hand;
    // The hand target's parent, which follows the partner's jaw.
    engine::Ref<engine::Transform> handTargetParent;

protected:
    void Author(const engine::Json& settings) override;

private:
    engine::Ref<engine::Transform> jaw;
};

} // namespace qv
