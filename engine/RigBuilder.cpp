/*
 * Tracks the bones that the rigs' constraints drive and runs the active layers over the animated
 * pose. Build makes one entry per bone; Evaluate undoes its last result, solves the layers and
 * records what they left, for the next undo to compare with.
 */
#include "engine/RigBuilder.h"

#include <algorithm>

namespace engine {

bool RigBuilder::Build() {
    std::vector<Transform*> bones;
    for (RigLayer& layer : layers_) {
        Rig* rig = layer.rig.Get();
        if (!rig) continue;
        rig->Collect();
        // Inactive layers are collected too, so switching one on needs no rebuild.
        for (RigConstraint* c : rig->Constraints()) c->CollectDriven(bones);
    }
    // Bones already tracked keep what they remember, so a rebuild does not strand a correction.
    std::vector<Driven> next;
    for (Transform* bone : bones) {
        const bool seen = std::any_of(next.begin(), next.end(), [&](const Driven& d) { return d.transform.Get() == bone; });
        if (seen) continue;
        auto old = std::find_if(driven_.begin(), driven_.end(), [&](const Driven& d) { return d.transform.Get() == bone; });
        if (old != driven_.end()) {
            next.push_back(*old);
        } else {
            Driven d;
            d.transform = bone;
            next.push_back(d);
        }
    }
    driven_ = std::move(next);
    built_ = true;
    return true;
}

void RigBuilder::Clear() {
    Evaluate();  // nothing active: the bones go back to their animated values
    layers_.clear();
    driven_.clear();
    built_ = false;
}

void RigBuilder::Evaluate() {
    if (!built_) return;
    for (Driven& d : driven_) {
        Transform* t = d.transform.Get();
        if (!t) continue;
        // If the animation gave 1 and the layers wrote 3, a bone still at 3 returns to 1; one now
        // at 2 was written since and keeps 2.
        if (d.written && Vector3::ExactlyEquals(t->LocalPosition(), d.writtenPosition) &&
            Quaternion::ExactlyEquals(t->LocalRotation(), d.writtenRotation)) {
            t->SetLocalPosition(d.beforePosition);
            t->SetLocalRotation(d.beforeRotation);
        }
        d.beforePosition = t->LocalPosition();
        d.beforeRotation = t->LocalRotation();
    }
    for (RigLayer& layer : layers_) {
        if (!layer.active) continue;
        if (Rig* rig = layer.rig.Get(); rig && rig->IsActiveAndEnabled()) rig->Solve();
    }
    // Recorded once all layers have run, because the next comparison needs the final pose.
    for (Driven& d : driven_) {
        Transform* t = d.transform.Get();
        if (!t) continue;
        d.writtenPosition = t->LocalPosition();
        d.writtenRotation = t->LocalRotation();
        d.written = true;
    }
}

} // namespace engine
