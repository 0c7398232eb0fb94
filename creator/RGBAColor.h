#pragma once
// A colour of four floats passed between the page, the stage, the templates and the catalogue.
#include "engine/Color.h"
#include "engine/Json.h"

namespace qv {

struct RGBAColor {
    float R = 0.0f;
    float G = 0.0f;
    float B = 0.0f;
    float A = 0.0f;

    constexpr RGBAColor() = default;
    constexpr RGBAColor(float r, float g, float b, float a) : R(r), G(g), B(b), A(a) {}
    explicit RGBAColor(const engine::Color& color) : R(color.r), G(color.g), B(color.b), A(color.a) {}
    // The upper-case keys "R", "G", "B" and "A"; a missing or non-numeric one reads 0.
    explicit RGBAColor(const engine::Json& json);

    // Each component divided by 255.
    static RGBAColor NormalizeFrom(const RGBAColor& color);
    engine::Color ToColor() const { return engine::Color(R, G, B, A); }
    bool operator==(const RGBAColor&) const = default;
};

} // namespace qv
