#pragma once
// Rotation: the constrained object takes the source's world rotation, times an offset.
#include "engine/Quaternion.h"
#include "engine/Ref.h"
#include "engine/RigConstraint.h"
#include "engine/Transform.h"

namespace engine {

class MultiRotationConstraint : public RigConstraint {
public:
    Ref<Transform> constrainedObject;
    Ref<Transform> source;
    Quaternion rotationOffset = Quaternion::Identity();

    void Solve() override;
    void CollectDriven(std::vector<Transform*>& out) const override;
};

} // namespace engine
