/*
 * Blends the object's world rotation toward the source's by the clamped weight.
 */
#include "engine/MultiRotationConstraint.h"

#include "engine/Mathf.h"

namespace engine {

void MultiRotationConstraint::Solve() {
    Transform *object = constrainedObject.Get(), *from = source.Get();
    const float w = Mathf::Clamp01(Weight());
    if (!object || !from || w <= 0.0f) return;
    // As the right-hand factor, the offset turns about the source's own axes, not the world's.
    object->SetRotation(Quaternion::Slerp(object->Rotation(), from->Rotation() * rotationOffset, w));
}

void MultiRotationConstraint::CollectDriven(std::vector<Transform*>& out) const {
    if (Transform* t = constrainedObject.Get()) out.push_back(t);
}

} // namespace engine
