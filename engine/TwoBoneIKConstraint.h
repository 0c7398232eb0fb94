#pragma once
// Two-bone IK: turns root and mid so that the tip reaches the target, bending in the plane the hint
// gives (or the limb's own bend when there is no hint). The tip may sit further down than mid's
// direct child; only root and mid turn, and the tip takes the target's rotation by its own weight.
#include "engine/Ref.h"
#include "engine/RigConstraint.h"
#include "engine/Transform.h"

namespace engine {

class TwoBoneIKConstraint : public RigConstraint {
public:
    Ref<Transform> root, mid, tip;
    Ref<Transform> target, hint;
    float targetPositionWeight = 1.0f;
    float targetRotationWeight = 0.0f;
    float hintWeight = 1.0f;

    void Solve() override;
    void CollectDriven(std::vector<Transform*>& out) const override;
};

} // namespace engine
