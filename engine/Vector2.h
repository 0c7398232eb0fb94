/*
 * Supplies 2D vector arithmetic as small value operations that return new vectors, with the
 * compound operators built on the plain ones. Lengths, distances and the cutoff for normalising go
 * through SqrMagnitude() and the constant shared with Vector3, so both types treat tiny vectors
 * alike. Angles are in degrees, and degenerate input to normalising, angles and projection gives
 * zero rather than a division by zero.
 */
#pragma once
// Two-component float vector (screen and texture space: +x right, +y up).
#include <cmath>
#include <cstddef>

#include "engine/Mathf.h"
#include "engine/Vector3.h"

namespace engine {

struct Vector2 {
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
    // Implicit both ways, dropping or zeroing z.
    constexpr Vector2(const Vector3& v) : x(v.x), y(v.y) {}
    constexpr operator Vector3() const { return {x, y, 0.0f}; }

    static constexpr Vector2 Zero() { return {0.0f, 0.0f}; }
    static constexpr Vector2 One() { return {1.0f, 1.0f}; }
    static constexpr Vector2 Up() { return {0.0f, 1.0f}; }
    static constexpr Vector2 Down() { return {0.0f, -1.0f}; }
    static constexpr Vector2 Right() { return {1.0f, 0.0f}; }
    static constexpr Vector2 Left() { return {-1.0f, 0.0f}; }

    // Index 0 is x and any other index is y; there is no range check.
    float& operator[](std::size_t i) { return i == 0 ? x : y; }
    float operator[](std::size_t i) const { return i == 0 ? x : y; }

    float SqrMagnitude() const { return x * x + y * y; }
    float Magnitude() const { return std::sqrt(SqrMagnitude()); }
    Vector2 Normalized() const {
        float len = Magnitude();
        // Too short a vector has no reliable direction, so callers must expect a zero result as
        // well as a unit one.
        if (len > Vector3::kNormalizeEpsilon) return {x / len, y / len};
        return Zero();
    }
    void Normalize() { *this = Normalized(); }

    constexpr Vector2 operator-() const { return {-x, -y}; }
    constexpr Vector2 operator+(const Vector2& o) const { return {x + o.x, y + o.y}; }
    constexpr Vector2 operator-(const Vector2& o) const { return {x - o.x, y - o.y}; }
    constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
    friend constexpr Vector2 operator*(float s, const Vector2& v) { return v * s; }
    Vector2& operator+=(const Vector2& o) { return *this = *this + o; }
    Vector2& operator-=(const Vector2& o) { return *this = *this - o; }
    Vector2& operator*=(float s) { return *this = *this * s; }
    Vector2& operator/=(float s) { return *this = *this / s; }

    // Equal means closer than 1e-5, whatever the size of the values. This is not transitive: a may
    // equal b and b equal c while a differs from c, so it does not suit hashing or ordering.
    // ExactlyEquals compares the components themselves.
    bool operator==(const Vector2& o) const { return (*this - o).SqrMagnitude() < 1e-10f; }
    bool operator!=(const Vector2& o) const { return !(*this == o); }
    static constexpr bool ExactlyEquals(const Vector2& a, const Vector2& b) { return a.x == b.x && a.y == b.y; }

    static constexpr float Dot(const Vector2& a, const Vector2& b) { return a.x * b.x + a.y * b.y; }
    static float Distance(const Vector2& a, const Vector2& b) { return (a - b).Magnitude(); }
    static constexpr Vector2 Scale(const Vector2& a, const Vector2& b) { return {a.x * b.x, a.y * b.y}; }
    // Works per component, so the result may be neither input: (1, 5) and (3, 2) give (1, 2). When
    // one component is NaN, fmin and fmax take the other.
    static Vector2 Min(const Vector2& a, const Vector2& b) { return {std::fmin(a.x, b.x), std::fmin(a.y, b.y)}; }
    static Vector2 Max(const Vector2& a, const Vector2& b) { return {std::fmax(a.x, b.x), std::fmax(a.y, b.y)}; }
    static Vector2 Lerp(const Vector2& a, const Vector2& b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }
    // Goes past the ends when t is outside 0..1: from (0, 0) to (1, 0), t = 2 gives (2, 0).
    static constexpr Vector2 LerpUnclamped(const Vector2& a, const Vector2& b, float t) { return a + (b - a) * t; }
    static Vector2 MoveTowards(const Vector2& current, const Vector2& target, float maxDistanceDelta) {
        Vector2 d = target - current;
        float sq = d.SqrMagnitude();
        // Returning target itself prevents overshoot and leaves no rounding error on arrival. The
        // zero test also guards the division below when the step is negative, which otherwise
        // moves away from target.
        if (sq == 0.0f || (maxDistanceDelta >= 0.0f && sq <= maxDistanceDelta * maxDistanceDelta)) return target;
        // From (0, 0) towards (3, 4) with a step of 1 the distance is 5, giving (0.6, 0.8).
        return current + d / std::sqrt(sq) * maxDistanceDelta;
    }
    static Vector2 ClampMagnitude(const Vector2& v, float maxLength) {
        float sq = v.SqrMagnitude();
        // The comparison on squares saves the root for vectors that are already short enough.
        if (sq > maxLength * maxLength) return v / std::sqrt(sq) * maxLength;
        return v;
    }
    // Unsigned angle in degrees, 0 when either vector is (near) zero.
    static float Angle(const Vector2& from, const Vector2& to) {
        float denom = std::sqrt(from.SqrMagnitude() * to.SqrMagnitude());
        if (denom < 1e-15f) return 0.0f;
        // Rounding can push the quotient slightly past 1, where acos would return NaN.
        return std::acos(Mathf::Clamp(Dot(from, to) / denom, -1.0f, 1.0f)) * Mathf::Rad2Deg;
    }
    // Positive counter-clockwise (Right -> Up is +90).
    static float SignedAngle(const Vector2& from, const Vector2& to) {
        float angle = Angle(from, to);
        // The sign comes from the 2D cross product; exactly opposite vectors have a cross of 0 and
        // give +180.
        return from.x * to.y - from.y * to.x < 0.0f ? -angle : angle;
    }
    static Vector2 Project(const Vector2& v, const Vector2& onNormal) {
        float sq = Dot(onNormal, onNormal);
        if (sq < Mathf::Epsilon) return Zero();
        // Dividing by the squared length lets onNormal have any length: (3, 4) onto (2, 0) is (2,
        // 0) * 6 / 4 = (3, 0).
        return onNormal * (Dot(v, onNormal) / sq);
    }
    // normal must be of unit length. (1, -1) off (0, 1) has a dot of -1 and becomes (1, 1).
    static constexpr Vector2 Reflect(const Vector2& direction, const Vector2& normal) {
        return direction - normal * (2.0f * Dot(normal, direction));
    }
    // A quarter turn counter-clockwise with the length kept: Right becomes Up.
    static constexpr Vector2 Perpendicular(const Vector2& v) { return {-v.y, v.x}; }
};

}  // namespace engine
