/*
 * Gathers the constraints at and below a rig's object into a list, then solves the live, enabled
 * ones in that order with their weights scaled by the rig's.
 */
#include "engine/Rig.h"

#include "engine/Object.h"

namespace engine {

namespace {

void CollectBelow(Transform& at, std::vector<Ref<RigConstraint>>& out) {
    for (RigConstraint* c : at.GetObject().GetComponents<RigConstraint>()) out.emplace_back(c);
    for (Transform* child : at.Children()) CollectBelow(*child, out);
}

} // namespace

void Rig::Collect() {
    constraints_.clear();
    CollectBelow(GetTransform(), constraints_);
}

std::vector<RigConstraint*> Rig::Constraints() const {
    std::vector<RigConstraint*> out;
    for (const auto& c : constraints_) {
        if (RigConstraint* live = c.Get()) out.push_back(live);
    }
    return out;
}

void Rig::Solve() {
    const float scale = weight_ < 0.0f ? 0.0f : (weight_ > 1.0f ? 1.0f : weight_);
    if (scale <= 0.0f) return;
    for (RigConstraint* c : Constraints()) {
        if (!c->Enabled()) continue;
        if (scale >= 1.0f) {
            c->Solve();
            continue;
        }
        // With a rig weight of 0.5, a constraint's own 0.8 becomes 0.4 for this solve; restoring
        // it keeps the scaling from compounding.
        const float own = c->Weight();
        c->SetWeight(own * scale);
        c->Solve();
        c->SetWeight(own);
    }
}

} // namespace engine
