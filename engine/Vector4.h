/*
 * Supplies four-component arithmetic in which w is treated like the other components: it counts in
 * lengths, dot products, comparisons and interpolation. Nothing here divides by w, so a caller
 * working with homogeneous points must do that itself. Conversions to and from Vector3 are
 * implicit, which makes it easy to lose w without noticing. Normalising uses the cutoff from
 * Vector3.
 */
#pragma once
// Four-component float vector (homogeneous points, shader parameters).
#include <cmath>
#include <cstddef>

#include "engine/Mathf.h"
#include "engine/Vector3.h"

namespace engine {

struct Vector4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    constexpr Vector4() = default;
    constexpr Vector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    // w becomes 0, as for a direction; a homogeneous point needs w = 1 given explicitly.
    constexpr Vector4(float x_, float y_, float z_) : x(x_), y(y_), z(z_), w(0.0f) {}
    constexpr Vector4(const Vector3& v, float w_) : x(v.x), y(v.y), z(v.z), w(w_) {}
    // Implicit both ways, dropping or zeroing w.
    constexpr Vector4(const Vector3& v) : x(v.x), y(v.y), z(v.z), w(0.0f) {}
    // Drops w without dividing by it: (2, 4, 6, 2) becomes (2, 4, 6), not (1, 2, 3).
    constexpr operator Vector3() const { return {x, y, z}; }
    constexpr Vector3 XYZ() const { return {x, y, z}; }

    static constexpr Vector4 Zero() { return {0.0f, 0.0f, 0.0f, 0.0f}; }
    static constexpr Vector4 One() { return {1.0f, 1.0f, 1.0f, 1.0f}; }

    // Indexes 0 to 2 are x, y and z; any other index gives w, without a range check.
    float& operator[](std::size_t i) { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }
    float operator[](std::size_t i) const { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }

    float SqrMagnitude() const { return x * x + y * y + z * z + w * w; }
    float Magnitude() const { return std::sqrt(SqrMagnitude()); }
    // Scales by the length over all four components, so with a non-zero w the x, y, z part does
    // not come out at unit length.
    Vector4 Normalized() const {
        float len = Magnitude();
        if (len > Vector3::kNormalizeEpsilon) return *this / len;
        return Zero();
    }
    void Normalize() { *this = Normalized(); }

    constexpr Vector4 operator-() const { return {-x, -y, -z, -w}; }
    constexpr Vector4 operator+(const Vector4& o) const { return {x + o.x, y + o.y, z + o.z, w + o.w}; }
    constexpr Vector4 operator-(const Vector4& o) const { return {x - o.x, y - o.y, z - o.z, w - o.w}; }
    constexpr Vector4 operator*(float s) const { return {x * s, y * s, z * s, w * s}; }
    constexpr Vector4 operator/(float s) const { return {x / s, y / s, z / s, w / s}; }
    friend constexpr Vector4 operator*(float s, const Vector4& v) { return v * s; }
    Vector4& operator+=(const Vector4& o) { return *this = *this + o; }
    Vector4& operator-=(const Vector4& o) { return *this = *this - o; }
    Vector4& operator*=(float s) { return *this = *this * s; }
    Vector4& operator/=(float s) { return *this = *this / s; }

    // The tolerance covers the distance over all four components, so a difference in w alone is
    // enough to make two vectors unequal.
    bool operator==(const Vector4& o) const { return (*this - o).SqrMagnitude() < 1e-10f; }
    bool operator!=(const Vector4& o) const { return !(*this == o); }
    static constexpr bool ExactlyEquals(const Vector4& a, const Vector4& b) {
        return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
    }

    // Includes the w product: two points with w = 1 get 1 more than the dot product of their x, y,
    // z parts.
    static constexpr float Dot(const Vector4& a, const Vector4& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    static float Distance(const Vector4& a, const Vector4& b) { return (a - b).Magnitude(); }
    static constexpr Vector4 Scale(const Vector4& a, const Vector4& b) { return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w}; }
    // Each component, w included, is chosen separately, so the result can mix both inputs.
    static Vector4 Min(const Vector4& a, const Vector4& b) {
        return {std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmin(a.z, b.z), std::fmin(a.w, b.w)};
    }
    static Vector4 Max(const Vector4& a, const Vector4& b) {
        return {std::fmax(a.x, b.x), std::fmax(a.y, b.y), std::fmax(a.z, b.z), std::fmax(a.w, b.w)};
    }
    static Vector4 Lerp(const Vector4& a, const Vector4& b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }
    // t is not limited here, and w is interpolated along with the rest: w of 0 and 1 at t = 0.5
    // gives 0.5.
    static constexpr Vector4 LerpUnclamped(const Vector4& a, const Vector4& b, float t) { return a + (b - a) * t; }
    static Vector4 MoveTowards(const Vector4& current, const Vector4& target, float maxDistanceDelta) {
        Vector4 d = target - current;
        float sq = d.SqrMagnitude();
        // Snaps to target when the step covers the remaining distance, and avoids dividing by zero
        // when there is none. A difference in w uses up part of the step.
        if (sq == 0.0f || (maxDistanceDelta >= 0.0f && sq <= maxDistanceDelta * maxDistanceDelta)) return target;
        return current + d / std::sqrt(sq) * maxDistanceDelta;
    }
    static Vector4 Project(const Vector4& v, const Vector4& onNormal) {
        float sq = Dot(onNormal, onNormal);
        // A near-zero onNormal has no direction to project onto, and dividing by its square would
        // blow up.
        if (sq < Mathf::Epsilon) return Zero();
        return onNormal * (Dot(v, onNormal) / sq);
    }
};

}  // namespace engine
