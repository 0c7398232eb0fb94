/*
 * Represents RGBA colours as four floats for arithmetic and as four bytes for compact storage,
 * with implicit conversion both ways. Float channels may leave [0,1] during arithmetic; they are
 * clamped when packed into Color32. A byte value survives the trip to float and back.
 */
#pragma once
// Linear float colour and its 8-bit packed form.
#include <cstdint>

#include "engine/Mathf.h"
#include "engine/Vector4.h"

namespace engine {

struct Color32;

struct Color {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    // Color() is therefore transparent black, while the constructor with three arguments sets
    // alpha to 1.
    float a = 0.0f;

    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
    // Explicit, so that a vector does not turn into a colour unnoticed.
    constexpr explicit Color(const Vector4& v) : r(v.x), g(v.y), b(v.z), a(v.w) {}
    constexpr Vector4 ToVector4() const { return {r, g, b, a}; }

    static constexpr Color White() { return {1.0f, 1.0f, 1.0f, 1.0f}; }
    static constexpr Color Black() { return {0.0f, 0.0f, 0.0f, 1.0f}; }
    static constexpr Color Clear() { return {0.0f, 0.0f, 0.0f, 0.0f}; }
    static constexpr Color Red() { return {1.0f, 0.0f, 0.0f, 1.0f}; }
    static constexpr Color Green() { return {0.0f, 1.0f, 0.0f, 1.0f}; }
    static constexpr Color Blue() { return {0.0f, 0.0f, 1.0f, 1.0f}; }
    static constexpr Color Gray() { return {0.5f, 0.5f, 0.5f, 1.0f}; }

    // The operators treat alpha like any other channel: Red() + Green() has alpha 2, and scaling
    // by 0.5 halves the opacity too.
    constexpr Color operator+(const Color& o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
    constexpr Color operator-(const Color& o) const { return {r - o.r, g - o.g, b - o.b, a - o.a}; }
    constexpr Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    constexpr Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
    constexpr Color operator/(float s) const { return {r / s, g / s, b / s, a / s}; }
    friend constexpr Color operator*(float s, const Color& c) { return c * s; }

    bool operator==(const Color& o) const { return ToVector4() == o.ToVector4(); }
    bool operator!=(const Color& o) const { return !(*this == o); }

    static Color Lerp(const Color& x, const Color& y, float t) { return LerpUnclamped(x, y, Mathf::Clamp01(t)); }
    // Extrapolates outside [0,1]: from 0.2 to 0.4 with t = 2 gives 0.6.
    static constexpr Color LerpUnclamped(const Color& x, const Color& y, float t) { return x + (y - x) * t; }

    // Channel-wise conversion between sRGB-encoded and linear values (alpha untouched).
    Color Linear() const;
    Color Gamma() const;
    // The weights add up to 1, so a grey keeps its value. Alpha is ignored and no gamma conversion
    // is done.
    float Grayscale() const { return 0.299f * r + 0.587f * g + 0.114f * b; }
};

struct Color32 {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 0;

    constexpr Color32() = default;
    constexpr Color32(std::uint8_t r_, std::uint8_t g_, std::uint8_t b_, std::uint8_t a_) : r(r_), g(g_), b(b_), a(a_) {}
    // Channels clamped to [0,1], scaled to 255 and rounded (halves to even).
    Color32(const Color& c) : r(Channel(c.r)), g(Channel(c.g)), b(Channel(c.b)), a(Channel(c.a)) {}
    constexpr operator Color() const { return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }

    bool operator==(const Color32&) const = default;

    static Color32 Lerp(const Color32& x, const Color32& y, float t) {
        t = Mathf::Clamp01(t);
        auto mix = [t](std::uint8_t p, std::uint8_t q) {
            // Computed in float so that q below p gives a negative step instead of wrapping. The
            // cast truncates: halfway from 0 to 255 is 127.
            return static_cast<std::uint8_t>(static_cast<float>(p) + (static_cast<float>(q) - static_cast<float>(p)) * t);
        };
        return {mix(x.r, y.r), mix(x.g, y.g), mix(x.b, y.b), mix(x.a, y.a)};
    }

private:
    // Clamping first keeps the cast in range. 0.5 becomes 127.5, which rounds to the even 128.
    static std::uint8_t Channel(float v) { return static_cast<std::uint8_t>(Mathf::RoundToEven(Mathf::Clamp01(v) * 255.0f)); }
};

}  // namespace engine
