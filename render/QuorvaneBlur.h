#pragma once
// The settings of our own full blur; it has no parameters.
#include "render/PostProcessEffectSettings.h"

namespace qv {

class QuorvaneBlur : public PostProcessEffectSettings {
public:
    static constexpr const char* NAME = "QuorvaneBlur";
    explicit QuorvaneBlur(engine::PostProcessVolume* volume) : PostProcessEffectSettings(volume, NAME) {}
};

} // namespace qv
