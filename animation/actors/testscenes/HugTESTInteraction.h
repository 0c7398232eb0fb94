#pragma once
// A test scene's hug: the upper arms turned out, the forearms bringing the hands to the partner's
// shoulders, or lower round the back of a clearly taller partner, and the slide to reach.
#include "animation/actors/testscenes/InteractionTestScene.h"

namespace qv {

class HugTESTInteraction : public InteractionTestScene {
public:
    void Init() override;
    void Setup(engine::Object* other) override;
    void SetProgress(float normalizedTime) override;
    void CleanUp() override;

    bool targetShoulders = true;
    float shoulderOffset = 0.1f;
    // Extra turn of each hand target, degrees, when the hands go round the back.
    engine::Vector3 rightHandRotation, leftHandRotation;
    engine::AnimationCurve handCurve;
    engine::Ref<engine::MultiRotationConstraint> rightUpperArm, leftUpperArm;
    engine::Ref<engine::TwoBoneIKConstraint> rightHand, leftHand;
    engine::Ref<SlideInteraction> slide;

protected:
    void Author(const engine::Json& settings) override;

private:
    void Reach(engine::TwoBoneIKConstraint* ik, const engine::Quaternion& hand, const engine::Transform* shoulder,
               const engine::Vector3& turn) const;

    float gap = 0.0f;
    engine::Quaternion rightHandRest, leftHandRest;
    engine::Ref<engine::Transform> partnerLeftShoulder, partnerRightShoulder;
};

} // namespace qv
