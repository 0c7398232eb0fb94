#pragma once
// Parent: the constrained object follows the source as if it were its child, at the offset taken
// by CaptureOffset (none until then): its position, and its rotation when constrainRotation.
#include "engine/Quaternion.h"
#include "engine/Ref.h"
#include "engine/RigConstraint.h"
#include "engine/Transform.h"
#include "engine/Vector3.h"

namespace engine {

class MultiParentConstraint : public RigConstraint {
public:
    Ref<Transform> constrainedObject;
    Ref<Transform> source;
    bool constrainPosition = true;
    bool constrainRotation = true;
    Vector3 positionOffset = Vector3::Zero();         // in the source's space
    Quaternion rotationOffset = Quaternion::Identity();  // after the source's rotation

    // Keeps the current placement of the constrained object relative to the source.
    void CaptureOffset();

    void Solve() override;
    void CollectDriven(std::vector<Transform*>& out) const override;
};

} // namespace engine
