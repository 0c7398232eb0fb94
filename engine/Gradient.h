#pragma once
// A colour gradient: colour keys and alpha keys over [0,1].
#include <vector>

#include "engine/Color.h"

namespace engine {

struct GradientColorKey {
    Color color;
    float time = 0.0f;
    bool operator==(const GradientColorKey&) const = default;
};

struct GradientAlphaKey {
    float alpha = 0.0f;
    float time = 0.0f;
    bool operator==(const GradientAlphaKey&) const = default;
};

struct Gradient {
    // A new gradient is opaque white from end to end.
    std::vector<GradientColorKey> colorKeys{{Color::White(), 0.0f}, {Color::White(), 1.0f}};
    std::vector<GradientAlphaKey> alphaKeys{{1.0f, 0.0f}, {1.0f, 1.0f}};

    void SetKeys(std::vector<GradientColorKey> colors, std::vector<GradientAlphaKey> alphas) {
        colorKeys = std::move(colors);
        alphaKeys = std::move(alphas);
    }

    bool operator==(const Gradient&) const = default;
};

} // namespace engine
