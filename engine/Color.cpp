/*
 * Converts colours between sRGB-encoded and linear values with the piecewise sRGB curve: a
 * straight segment near black, a power function above it.
 */
#include "engine/Color.h"

#include <cmath>

namespace engine {

namespace {

float ToLinear(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }
float ToGamma(float c) { return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f; }

}  // namespace

Color Color::Linear() const { return {ToLinear(r), ToLinear(g), ToLinear(b), a}; }
Color Color::Gamma() const { return {ToGamma(r), ToGamma(g), ToGamma(b), a}; }

}  // namespace engine
