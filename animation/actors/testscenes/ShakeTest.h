#pragma once
// A test scene's shake: on the actor's side both hands on the partner's upper arms and the upper
// body bent towards a target fixed in the head's frame.
#include "animation/actors/testscenes/InteractionTestScene.h"

namespace qv {

class ShakeTest : public InteractionTestScene {
public:
    void Init() override;
    void Setup(engine::Object* other) override;
    void SetProgress(float normalizedTime) override;

    // The frame the bend target is placed in; the head bone when not set.
    engine::Ref<engine::Transform> head;
    engine::AnimationCurve bendCurve, handCurve;
    engine::Ref<BendController> bend;
    engine::Ref<engine::TwoBoneIKConstraint> leftHand, rightHand;

protected:
    void Author(const engine::Json& settings) override;

private:
    engine::Ref<engine::Transform> partnerLeftArm, partnerRightArm;
};

} // namespace qv
