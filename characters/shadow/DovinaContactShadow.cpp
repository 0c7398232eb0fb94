/*
 * Supplies the base class with joints looked up by name under ROOT_PATH, a shadow size measured
 * from ankle to toes, and a projector rotation taken from the toes. The size is asked for once,
 * when the projectors are made, while the rotation is asked for every late frame.
 */
#include "characters/shadow/DovinaContactShadow.h"

#include "engine/Transform.h"

namespace qv {

std::pair<engine::Quaternion, engine::Quaternion> DovinaContactShadow::CalculateProjectorRotation(const engine::Vector3&,
                                                                                                 const engine::Vector3&) {
    engine::Transform* l = lToes.Get();
    engine::Transform* r = rToes.Get();
    const engine::Quaternion left = l ? l->Rotation() : engine::Quaternion::Identity();
    const engine::Quaternion right = r ? r->Rotation() : engine::Quaternion::Identity();
    // The fixed turn is on the right, so it applies in the toes' own axes; with a missing toe
    // joint it is the whole rotation.
    return {left * engine::Quaternion::Euler(LeftProjectRotation), right * engine::Quaternion::Euler(RightProjectorRotation)};
}

engine::Transform* DovinaContactShadow::FindRootTransform() { return GetTransform().Find(ROOT_PATH); }

engine::Transform* DovinaContactShadow::FindLeftAnkle(engine::Transform* root) {
    return FindJoint(root, LEFT_ANKLE);
}

engine::Transform* DovinaContactShadow::FindRightAnkle(engine::Transform* root) {
    return FindJoint(root, RIGHT_ANKLE);
}

engine::Transform* DovinaContactShadow::FindLeftToes(engine::Transform* root) {
    return FindJoint(root, LEFT_TOES);
}

engine::Transform* DovinaContactShadow::FindRightToes(engine::Transform* root) {
    return FindJoint(root, RIGHT_TOES);
}

BaseContactShadow::ShadowSettings DovinaContactShadow::GetShadowSettings(engine::Transform* foot, engine::Transform* toes) {
    // Without both toe joints there is nothing to size by: a plain round shadow.
    if (!foot || !toes) return {1.0f, baseShadowSize};
    const engine::Vector3 f = foot->Position();
    const engine::Vector3 t = toes->Position();
    // Giving the toe point the ankle's height makes this the horizontal distance, so a drop from
    // ankle to toes does not lengthen the shadow.
    const float d = (engine::Vector3(t.x, f.y, t.z) - f).Magnitude();
    const engine::Vector3 scale = foot->LossyScale();
    // A zero scale counts as 1, because both values are used as divisors below.
    const float sx = scale.x != 0.0f ? scale.x : 1.0f;
    const float sz = scale.z != 0.0f ? scale.z : 1.0f;
    const float aspect = (sz / 1.6f) / (sx / 1.6f);
    // Measured ankle-to-toe distance plus the scaled rest of the foot, relative to the base
    // length. At scale 1.6 and d 0.17 that is (0.17 + 0.105) / 0.235 = 1.17, so the size is about
    // 0.199. The factor sx / sz cancels against the aspect in the width: with sx 0.8, sz 1.6 and d
    // 0.13 the half-height is 0.085 and the half-width 0.17.
    const float size = (sx / sz) * baseShadowSize * (d + (baseTotalFootLength - toesToFootLength) * sz / 1.6f) / baseTotalFootLength;
    return {aspect, size};
}

} // namespace qv
