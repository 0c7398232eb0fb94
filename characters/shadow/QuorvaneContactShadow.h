#pragma once
// The contact shadow of the application's own characters and stock actors: their rig's ankles,
// one round shadow of a fixed size under each.
#include "characters/shadow/BaseContactShadow.h"

namespace qv {

class QuorvaneContactShadow : public BaseContactShadow {
public:
    static constexpr const char* ROOT_PATH = "Transform/Mid_Root_Jnt_00/Mid_Spine_Jnt_00";
    static constexpr const char* LEFT_ANKLE = "L_Leg_Jnt_02";
    static constexpr const char* RIGHT_ANKLE = "R_Leg_Jnt_02";
    static constexpr const char* LEFT_TOES = "L_Leg_Jnt_04";
    static constexpr const char* RIGHT_TOES = "R_Leg_Jnt_04";
    inline static const engine::Vector3 LeftProjectRotation{90.0f, 0.0f, 0.0f};
    inline static const engine::Vector3 RightProjectorRotation{90.0f, 0.0f, 0.0f};

    float baseShadowSize = 0.17f;

    // The ankles' roll is dropped: the shadow stays flat on the floor.
    std::pair<engine::Quaternion, engine::Quaternion> CalculateProjectorRotation(const engine::Vector3& lAnkleRot,
                                                                               const engine::Vector3& rAnkleRot) override;
    engine::Transform* FindLeftAnkle(engine::Transform* rootTransform) override;
    engine::Transform* FindRightAnkle(engine::Transform* rootTransform) override;
    engine::Transform* FindRootTransform() override;
    engine::Transform* FindLeftToes(engine::Transform* rootTransform) override;
    engine::Transform* FindRightToes(engine::Transform* rootTransform) override;
    ShadowSettings GetShadowSettings(engine::Transform* foot, engine::Transform* toes) override;
};

} // namespace qv
