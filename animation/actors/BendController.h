#pragma once
// Bends the taller actor's upper body down towards the shorter one, or stretches the shorter one
// up, with a chain IK from the spine to the head whose target sits above the hips at head height,
// offset by the bend value.
#include "engine/Animator.h"
#include "engine/ChainIKConstraint.h"
#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/Vector3.h"

namespace qv {

class BendController : public engine::Component {
public:
    float BendValue() const { return bendValue; }
    void SetBendValue(float value) { bendValue = value; }

    void Init();
    void Setup(float bendIncrease, float headPosIncrease);
    void SetProgress(float constraintWeight);
    void CleanUp();

    // The target offset in the adjustor's frame for the current bend value.
    engine::Vector3 Offset() const;
    engine::Vector3 HeadPos() const { return headPos; }

    float bendValue = 0.0f;
    engine::Ref<engine::ChainIKConstraint> bendConstraint;
    engine::Ref<engine::Transform> bendTarget;
    engine::Ref<engine::Transform> bendTargetAdjustor;
    engine::Vector3 maxBendPos{0.0f, -0.4f, 0.2f};
    engine::Vector3 minBendPos{0.0f, 0.1f, 0.0f};

private:
    engine::Ref<engine::Animator> animator;
    engine::Ref<engine::Transform> hips;
    engine::Vector3 originalHeadPos, headPos, maxBend;
};

} // namespace qv
