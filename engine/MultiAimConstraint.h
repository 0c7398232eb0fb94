#pragma once
// Aim: turns the constrained object so that its aim axis (in its own space) points at the source.
#include "engine/Ref.h"
#include "engine/RigConstraint.h"
#include "engine/Transform.h"
#include "engine/Vector3.h"

namespace engine {

class MultiAimConstraint : public RigConstraint {
public:
    Ref<Transform> constrainedObject;
    Ref<Transform> source;
    Vector3 aimAxis = Vector3::Forward();
    // Largest turn away from the animated direction, degrees.
    float maxAngle = 180.0f;

    void Solve() override;
    void CollectDriven(std::vector<Transform*>& out) const override;
};

} // namespace engine
