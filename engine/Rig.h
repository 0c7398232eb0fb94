#pragma once
// A group of constraints evaluated together, in order: the order of the list, which Collect fills
// from the rig's object and everything below it, depth first, components in their order.
#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/RigConstraint.h"

#include <vector>

namespace engine {

class Rig : public Component {
public:
    float Weight() const { return weight_; }
    void SetWeight(float weight) { weight_ = weight; }

    void Collect();
    void Add(RigConstraint* constraint) { constraints_.emplace_back(constraint); }
    // The live constraints, in order.
    std::vector<RigConstraint*> Constraints() const;

    // Runs every enabled constraint once, its weight scaled by the rig's.
    void Solve();

private:
    float weight_ = 1.0f;
    std::vector<Ref<RigConstraint>> constraints_;
};

} // namespace engine
