#pragma once
// The contact shadow of avatar-platform avatars: their rig's feet, each shadow turned with the
// toes and sized to the foot's length and scale.
#include "characters/shadow/BaseContactShadow.h"

namespace qv {

class DovinaContactShadow : public BaseContactShadow {
public:
    static constexpr const char* ROOT_PATH = "hips/pelvis";
    static constexpr const char* LEFT_ANKLE = "foot_L";
    static constexpr const char* RIGHT_ANKLE = "foot_R";
    static constexpr const char* LEFT_TOES = "toes_L";
    static constexpr const char* RIGHT_TOES = "toes_R";
    inline static const engine::Vector3 LeftProjectRotation{0.0f, -180.0f, 3.0f};
    inline static const engine::Vector3 RightProjectorRotation{0.0f, 0.0f, 3.0f};

    float baseShadowSize = 0.17f;
    float toesToFootLength = 0.13f;
    float baseTotalFootLength = 0.235f;

    // The toes' world rotations; the ankle angles are not used.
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
