#pragma once
// Chain IK: turns every joint from root down to tip (tip's parents, up to root) so that the tip
// reaches the target, solved by forward and backward reaching over the joints' positions.
#include "engine/Ref.h"
#include "engine/RigConstraint.h"
#include "engine/Transform.h"

namespace engine {

class ChainIKConstraint : public RigConstraint {
public:
    Ref<Transform> root, tip;
    Ref<Transform> target;
    float tipRotationWeight = 0.0f;
    int maxIterations = 15;
    float tolerance = 0.0005f;

    // root, its descendants towards tip, tip; empty when tip is not below root.
    std::vector<Transform*> Chain() const;

    void Solve() override;
    void CollectDriven(std::vector<Transform*>& out) const override;
};

} // namespace engine
