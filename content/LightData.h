#pragma once
// A scene's key light and ambient settings.
#include "engine/Color.h"

namespace qv {

struct LightData {
    float KeyLightIntensity = 0.0f;
    engine::Color KeyLightColor;
    engine::Color AmbientColor;
};

} // namespace qv
