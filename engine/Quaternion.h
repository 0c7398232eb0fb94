#pragma once
// Unit quaternion rotations in the engine's left-handed space (+x right, +y up, +z forward).
// A positive angle about an axis turns clockwise when looking along the axis:
// AngleAxis(90, Up) * Forward == Right.
#include <cmath>
#include <cstddef>

#include "engine/Mathf.h"
#include "engine/Vector3.h"

namespace engine {

struct Quaternion {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    constexpr Quaternion() = default;
    constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    static constexpr Quaternion Identity() { return {0.0f, 0.0f, 0.0f, 1.0f}; }

    float& operator[](std::size_t i) { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }
    float operator[](std::size_t i) const { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }

    // Degrees; applied z first, then x, then y: Euler(x,y,z) == AngleAxis(y,Up) * AngleAxis(x,Right) * AngleAxis(z,Forward).
    static Quaternion Euler(float xDeg, float yDeg, float zDeg);
    static Quaternion Euler(const Vector3& degrees) { return Euler(degrees.x, degrees.y, degrees.z); }
    // The angles Euler() would need to give this rotation, each in [0, 360).
    Vector3 EulerAngles() const;
    void SetEulerAngles(const Vector3& degrees) { *this = Euler(degrees); }

    // The axis is normalised first; a zero axis gives the identity.
    static Quaternion AngleAxis(float angleDeg, const Vector3& axis);
    void ToAngleAxis(float& angleDeg, Vector3& axis) const;

    // Rotation whose +z faces forward and whose +y is as close to up as possible.
    // A zero forward gives the identity; an up parallel to forward falls back to the shortest turn from +z.
    static Quaternion LookRotation(const Vector3& forward, const Vector3& up = Vector3::Up());
    void SetLookRotation(const Vector3& forward, const Vector3& up = Vector3::Up()) { *this = LookRotation(forward, up); }
    // Shortest rotation taking direction from onto direction to.
    static Quaternion FromToRotation(const Vector3& from, const Vector3& to);
    void SetFromToRotation(const Vector3& from, const Vector3& to) { *this = FromToRotation(from, to); }
    static Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegreesDelta);

    // Spherical interpolation along the shorter arc; Slerp clamps t to [0,1].
    static Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t) { return SlerpUnclamped(a, b, Mathf::Clamp01(t)); }
    static Quaternion SlerpUnclamped(const Quaternion& a, const Quaternion& b, float t);
    // Normalised component-wise interpolation along the shorter arc; Lerp clamps t to [0,1].
    static Quaternion Lerp(const Quaternion& a, const Quaternion& b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }
    static Quaternion LerpUnclamped(const Quaternion& a, const Quaternion& b, float t);

    static Quaternion Inverse(const Quaternion& q);
    Quaternion Inverse() const { return Inverse(*this); }
    static constexpr float Dot(const Quaternion& a, const Quaternion& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    // Angle in degrees between two rotations, in [0, 180].
    static float Angle(const Quaternion& a, const Quaternion& b);

    static Quaternion Normalize(const Quaternion& q);
    Quaternion Normalized() const { return Normalize(*this); }
    void Normalize() { *this = Normalize(*this); }

    // Composition: (a * b) applies b first, then a.
    constexpr Quaternion operator*(const Quaternion& b) const {
        return {w * b.x + x * b.w + y * b.z - z * b.y,
                w * b.y + y * b.w + z * b.x - x * b.z,
                w * b.z + z * b.w + x * b.y - y * b.x,
                w * b.w - x * b.x - y * b.y - z * b.z};
    }
    Quaternion& operator*=(const Quaternion& b) { return *this = *this * b; }
    // Rotates v.
    constexpr Vector3 operator*(const Vector3& v) const {
        const Vector3 u{x, y, z};
        const Vector3 t = Vector3::Cross(u, v) * 2.0f;
        return v + t * w + Vector3::Cross(u, t);
    }

    // Approximate: the same rotation within rounding (q and -q are not equal here).
    bool operator==(const Quaternion& o) const { return Dot(*this, o) > 1.0f - 1e-6f; }
    bool operator!=(const Quaternion& o) const { return !(*this == o); }
    static constexpr bool ExactlyEquals(const Quaternion& a, const Quaternion& b) {
        return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
    }
};

}  // namespace engine
