/*
 * Drives the weight of a volume it refers to but does not own: setup enables it at the starting
 * weight, updates move it linearly and reset disables it.
 */
#include "render/VolumeWeightTransition.h"

#include "engine/PostProcessVolume.h"

namespace qv {

VolumeWeightTransition::VolumeWeightTransition(bool isTransitionIn, engine::PostProcessVolume* volume_)
    : TransitionBase(isTransitionIn), volume(volume_) {}

void VolumeWeightTransition::InternalSetup() {
    if (engine::PostProcessVolume* v = volume.Get()) {
        v->SetEnabled(true);
        v->SetWeight(IsTransitionIn ? 1.0f : 0.0f);
    }
}

// At t = 0.25 a fade in has weight 0.75 and a fade out 0.25.
void VolumeWeightTransition::InternalUpdate(float t) {
    if (engine::PostProcessVolume* v = volume.Get()) v->SetWeight(IsTransitionIn ? 1.0f - t : t);
}

void VolumeWeightTransition::InternalReset() {
    if (engine::PostProcessVolume* v = volume.Get()) {
        v->SetEnabled(false);
        // The same weight as at t = 1, so the disabled volume rests at the end of its fade.
        v->SetWeight(IsTransitionIn ? 0.0f : 1.0f);
    }
}

} // namespace qv
