#pragma once
// A fade from or to a colour: the weight of a volume that covers the picture with it.
#include "render/TransitionBase.h"

#include "engine/PostProcessVolume.h"
#include "engine/Ref.h"

namespace qv {

class VolumeWeightTransition : public TransitionBase {
public:
    // The volume may be null: the transition then acts on nothing.
    VolumeWeightTransition(bool isTransitionIn, engine::PostProcessVolume* volume);
    engine::PostProcessVolume* Volume() const { return volume.Get(); }

protected:
    void InternalUpdate(float normalizedTime) override;
    void InternalSetup() override;
    void InternalReset() override;

private:
    engine::Ref<engine::PostProcessVolume> volume;
};

} // namespace qv
