#pragma once
// The settings of one effect inside a live volume's profile, read and written in place, so every
// user of the volume sees the same values. Empty once the volume is gone.
#include "engine/PostProcessVolume.h"
#include "engine/Ref.h"

#include <string>

namespace qv {

class PostProcessEffectSettings {
public:
    PostProcessEffectSettings(engine::PostProcessVolume* volume, std::string effect);

    // The volume still exists and its profile holds the effect.
    bool Exists() const;
    engine::PostProcessVolume* Volume() const { return volume.Get(); }
    const std::string& Effect() const { return effect; }

    float GetFloat(const char* name, float fallback) const;
    void SetFloat(const char* name, float value);

private:
    engine::Ref<engine::PostProcessVolume> volume;
    std::string effect;
};

} // namespace qv
