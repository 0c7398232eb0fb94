/*
 * CaptureOffset() stores the object's placement in the source's space, and Solve() rebuilds the
 * world placement from it, blended by weight.
 */
#include "engine/MultiParentConstraint.h"

#include "engine/Mathf.h"

namespace engine {

void MultiParentConstraint::CaptureOffset() {
    Transform *object = constrainedObject.Get(), *from = source.Get();
    if (!object || !from) return;
    positionOffset = from->InverseTransformPoint(object->Position());
    // With the source at 90 degrees and the object at 120 about the same axis, the offset is 30; a
    // source later at 100 puts the object at 130.
    rotationOffset = Quaternion::Inverse(from->Rotation()) * object->Rotation();
}

void MultiParentConstraint::Solve() {
    Transform *object = constrainedObject.Get(), *from = source.Get();
    const float w = Mathf::Clamp01(Weight());
    if (!object || !from || w <= 0.0f) return;
    const Quaternion rotation = object->Rotation();
    if (constrainPosition) object->SetPosition(Vector3::Lerp(object->Position(), from->TransformPoint(positionOffset), w));
    object->SetRotation(constrainRotation ? Quaternion::Slerp(rotation, from->Rotation() * rotationOffset, w) : rotation);
}

void MultiParentConstraint::CollectDriven(std::vector<Transform*>& out) const {
    if (Transform* t = constrainedObject.Get()) out.push_back(t);
}

} // namespace engine
