#pragma once
// One constraint of a rig: it moves or turns scene transforms after the animator has posed them,
// blended over that pose by its weight (0 leaves the pose as animated, 1 applies it fully). A rig
// runs its constraints in order, each on the pose the ones before it left.
#include "engine/Component.h"

#include <vector>

namespace engine {

class Transform;

class RigConstraint : public Component {
public:
    float Weight() const { return weight_; }
    void SetWeight(float weight) { weight_ = weight; }

    // Applies the constraint to the current pose; nothing when a needed transform is missing.
    virtual void Solve() = 0;
    // The transforms the constraint writes, so the rig can give them their animated values back
    // before it solves again.
    virtual void CollectDriven(std::vector<Transform*>& out) const = 0;

private:
    float weight_ = 1.0f;
};

} // namespace engine
