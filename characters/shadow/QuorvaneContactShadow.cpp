/*
 * Supplies the base class with joints looked up by name under ROOT_PATH, one fixed shadow size,
 * and a rotation built from the ankle angles that LateUpdate reads each frame.
 */
#include "characters/shadow/QuorvaneContactShadow.h"

#include "engine/Transform.h"

namespace qv {

std::pair<engine::Quaternion, engine::Quaternion> QuorvaneContactShadow::CalculateProjectorRotation(
    const engine::Vector3& lAnkleRot, const engine::Vector3& rAnkleRot) {
    // The right-hand 90 degree pitch applies first and points the projector down; the ankle's
    // pitch and heading then turn it.
    return {engine::Quaternion::Euler(lAnkleRot.x, lAnkleRot.y, 0.0f) * engine::Quaternion::Euler(LeftProjectRotation),
            engine::Quaternion::Euler(rAnkleRot.x, rAnkleRot.y, 0.0f) * engine::Quaternion::Euler(RightProjectorRotation)};
}

engine::Transform* QuorvaneContactShadow::FindRootTransform() { return GetTransform().Find(ROOT_PATH); }

engine::Transform* QuorvaneContactShadow::FindLeftAnkle(engine::Transform* root) {
    return FindJoint(root, LEFT_ANKLE);
}

engine::Transform* QuorvaneContactShadow::FindRightAnkle(engine::Transform* root) {
    return FindJoint(root, RIGHT_ANKLE);
}

engine::Transform* QuorvaneContactShadow::FindLeftToes(engine::Transform* root) {
    return FindJoint(root, LEFT_TOES);
}

engine::Transform* QuorvaneContactShadow::FindRightToes(engine::Transform* root) {
    return FindJoint(root, RIGHT_TOES);
}

BaseContactShadow::ShadowSettings QuorvaneContactShadow::GetShadowSettings(engine::Transform*, engine::Transform*) {
    // Half-height 0.17 at aspect 1 gives a box 0.34 on each side, whatever the joints' distance or
    // scale.
    return {1.0f, baseShadowSize};
}

} // namespace qv
