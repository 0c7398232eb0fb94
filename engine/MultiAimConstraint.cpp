/*
 * Swings the object by the shortest turn from its current aim direction to the source, limited by
 * maxAngle and blended by weight.
 */
#include "engine/MultiAimConstraint.h"

#include "engine/Mathf.h"

namespace engine {

void MultiAimConstraint::Solve() {
    Transform *object = constrainedObject.Get(), *at = source.Get();
    const float w = Mathf::Clamp01(Weight());
    if (!object || !at || w <= 0.0f) return;
    const Vector3 to = at->Position() - object->Position();
    const Quaternion rotation = object->Rotation();
    const Vector3 from = rotation * aimAxis;
    if (to.SqrMagnitude() < 1e-12f || from.SqrMagnitude() < 1e-12f) return;
    // If the source is 90 degrees off and maxAngle is 30, the turn is 30 degrees; weight 0.5 then
    // applies 15.
    const Quaternion turn = Quaternion::RotateTowards(Quaternion::Identity(), Quaternion::FromToRotation(from, to), maxAngle);
    object->SetRotation(Quaternion::Slerp(rotation, turn * rotation, w));
}

void MultiAimConstraint::CollectDriven(std::vector<Transform*>& out) const {
    if (Transform* t = constrainedObject.Get()) out.push_back(t);
}

} // namespace engine
