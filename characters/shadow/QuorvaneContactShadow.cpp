#include "characters/shadow/QuorvaneContactShadow.h"

#include "engine/Transform.h"
#include "host/helpers/TransformHelp.h"

namespace qv {

std::pair<engine::Quaternion, engine::Quaternion> QuorvaneContactShadow::CalculateProjectorRotation(
    const engine::Vector3& lAnkleRot, const engine::Vector3& rAnkleRot) {
    return {engine::Quaternion::Euler(lAnkleRot.x, lAnkleRot.y, 0.0f) * engine::Quaternion::Euler(LeftProjectRotation),
            engine::Quaternion::Euler(rAnkleRot.x, rAnkleRot.y, 0.0f) * engine::Quaternion::Euler(RightProjectorRotation)};
}

engine::Transform* QuorvaneContactShadow::FindRootTransform() { return GetTransform().Find(ROOT_PATH); }

engine::Transform* QuorvaneContactShadow::FindLeftAnkle(engine::Transform* root) {
    return root ? TransformHelp::FindChildRecursive(root, LEFT_ANKLE) : nullptr;
}

engine::Transform* QuorvaneContactShadow::FindRightAnkle(engine::Transform* root) {
    return root ? TransformHelp::FindChildRecursive(root, RIGHT_ANKLE) : nullptr;
}

engine::Transform* QuorvaneContactShadow::FindLeftToes(engine::Transform* root) {
    return root ? TransformHelp::FindChildRecursive(root, LEFT_TOES) : nullptr;
}

engine::Transform* QuorvaneContactShadow::FindRightToes(engine::Transform* root) {
    return root ? TransformHelp::FindChildRecursive(root, RIGHT_TOES) : nullptr;
}

BaseContactShadow::ShadowSettings QuorvaneContactShadow::GetShadowSettings(engine::Transform*, engine::Transform*) {
    return {1.0f, baseShadowSize};
}

} // namespace qv
