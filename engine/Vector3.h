/*
 * Supplies the 3D vector arithmetic that the two- and four-component types convert to and share
 * their normalising cutoff with. Operations return new values; the compound operators, Normalize()
 * and the non-const index change the vector in place. Squared lengths are compared where possible,
 * and a root is taken when a real length is needed. Degenerate input to normalising, angles and
 * projection gives zero, so callers that need a direction must handle that result.
 */
#pragma once
// Three-component float vector. Left-handed space: +x right, +y up, +z forward.
#include <cmath>
#include <cstddef>

#include "engine/Mathf.h"

namespace engine {

struct Vector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    // Leaves z at 0, so a two-value brace list also makes a Vector3.
    constexpr Vector3(float x_, float y_) : x(x_), y(y_), z(0.0f) {}

    static constexpr Vector3 Zero() { return {0.0f, 0.0f, 0.0f}; }
    static constexpr Vector3 One() { return {1.0f, 1.0f, 1.0f}; }
    static constexpr Vector3 Up() { return {0.0f, 1.0f, 0.0f}; }
    static constexpr Vector3 Down() { return {0.0f, -1.0f, 0.0f}; }
    static constexpr Vector3 Forward() { return {0.0f, 0.0f, 1.0f}; }
    static constexpr Vector3 Back() { return {0.0f, 0.0f, -1.0f}; }
    static constexpr Vector3 Right() { return {1.0f, 0.0f, 0.0f}; }
    static constexpr Vector3 Left() { return {-1.0f, 0.0f, 0.0f}; }

    // Also used by Vector2 and Vector4, so a change here moves the cutoff for all three.
    static constexpr float kNormalizeEpsilon = 1e-5f;

    // Indexes 0 and 1 are x and y; any other index gives z, without a range check.
    float& operator[](std::size_t i) { return i == 0 ? x : (i == 1 ? y : z); }
    float operator[](std::size_t i) const { return i == 0 ? x : (i == 1 ? y : z); }

    float SqrMagnitude() const { return x * x + y * y + z * z; }
    float Magnitude() const { return std::sqrt(SqrMagnitude()); }
    // Vectors of length <= 1e-5 normalise to zero.
    Vector3 Normalized() const {
        float len = Magnitude();
        if (len > kNormalizeEpsilon) return {x / len, y / len, z / len};
        return Zero();
    }
    // Changes this vector, while the static overload below returns a normalised copy and leaves
    // its argument alone.
    void Normalize() { *this = Normalized(); }
    static Vector3 Normalize(const Vector3& v) { return v.Normalized(); }

    constexpr Vector3 operator-() const { return {-x, -y, -z}; }
    constexpr Vector3 operator+(const Vector3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vector3 operator-(const Vector3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
    friend constexpr Vector3 operator*(float s, const Vector3& v) { return v * s; }
    Vector3& operator+=(const Vector3& o) { return *this = *this + o; }
    Vector3& operator-=(const Vector3& o) { return *this = *this - o; }
    Vector3& operator*=(float s) { return *this = *this * s; }
    Vector3& operator/=(float s) { return *this = *this / s; }

    // Approximate: squared distance below 1e-10, so values that differ by rounding compare equal.
    bool operator==(const Vector3& o) const { return (*this - o).SqrMagnitude() < 1e-10f; }
    bool operator!=(const Vector3& o) const { return !(*this == o); }
    // Has no tolerance, for when even a tiny change matters. Under IEEE rules 0 equals -0 and NaN
    // equals nothing.
    static constexpr bool ExactlyEquals(const Vector3& a, const Vector3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

    static constexpr float Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // Cross(Right, Up) == Forward.
    static constexpr Vector3 Cross(const Vector3& a, const Vector3& b) {
        // The order of the arguments matters: swapping a and b negates the result. Parallel
        // vectors give zero, and otherwise the length is |a| |b| times the sine of the angle
        // between them.
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static float Distance(const Vector3& a, const Vector3& b) { return (a - b).Magnitude(); }
    static constexpr Vector3 Scale(const Vector3& a, const Vector3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    // Taken per component, which is what growing a bounding box needs: Min of (1, 5, 0) and (3, 2,
    // 4) is (1, 2, 0).
    static Vector3 Min(const Vector3& a, const Vector3& b) { return {std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmin(a.z, b.z)}; }
    static Vector3 Max(const Vector3& a, const Vector3& b) { return {std::fmax(a.x, b.x), std::fmax(a.y, b.y), std::fmax(a.z, b.z)}; }

    // t is held to 0..1, so the result stays between a and b; LerpUnclamped extrapolates instead.
    static Vector3 Lerp(const Vector3& a, const Vector3& b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }
    static constexpr Vector3 LerpUnclamped(const Vector3& a, const Vector3& b, float t) { return a + (b - a) * t; }

    static Vector3 MoveTowards(const Vector3& current, const Vector3& target, float maxDistanceDelta) {
        Vector3 d = target - current;
        float sq = d.SqrMagnitude();
        // A target within reach is returned as it is, so repeated steps end exactly on it. The
        // zero test covers a negative step, which skips the second test and would otherwise divide
        // by zero.
        if (sq == 0.0f || (maxDistanceDelta >= 0.0f && sq <= maxDistanceDelta * maxDistanceDelta)) return target;
        return current + d / std::sqrt(sq) * maxDistanceDelta;
    }

    static Vector3 ClampMagnitude(const Vector3& v, float maxLength) {
        float sq = v.SqrMagnitude();
        // Passing this test means sq is above zero, so the division is defined. (3, 4, 0) limited
        // to 2 has length 5 and becomes (1.2, 1.6, 0).
        if (sq > maxLength * maxLength) return v / std::sqrt(sq) * maxLength;
        return v;
    }

    // Unsigned angle in degrees, 0 when either vector is (near) zero.
    static float Angle(const Vector3& from, const Vector3& to) {
        // One root of the product gives both lengths multiplied. The cutoff applies to that
        // product, so two vectors of length 1e-6 still get an angle although each would normalise
        // to zero.
        float denom = std::sqrt(from.SqrMagnitude() * to.SqrMagnitude());
        if (denom < 1e-15f) return 0.0f;
        // Without the clamp, rounding on nearly parallel vectors could exceed 1 and make acos
        // return NaN.
        float d = Mathf::Clamp(Dot(from, to) / denom, -1.0f, 1.0f);
        return std::acos(d) * Mathf::Rad2Deg;
    }
    // Positive when turning from -> to is a positive rotation about axis (e.g. Forward -> Right about Up is +90).
    static float SignedAngle(const Vector3& from, const Vector3& to, const Vector3& axis) {
        float angle = Angle(from, to);
        // Just the sign of the dot is used, so axis need not be unit length. It does not change
        // the size of the angle, which is measured directly between from and to, not within the
        // plane across axis.
        return Dot(axis, Cross(from, to)) < 0.0f ? -angle : angle;
    }

    static Vector3 Project(const Vector3& v, const Vector3& onNormal) {
        float sq = Dot(onNormal, onNormal);
        if (sq < Mathf::Epsilon) return Zero();
        // onNormal may have any length, since its square is divided out.
        return onNormal * (Dot(v, onNormal) / sq);
    }
    static Vector3 ProjectOnPlane(const Vector3& v, const Vector3& planeNormal) {
        // A near-zero normal projects to zero, so v comes back unchanged. With Up as the normal,
        // (1, 2, 3) becomes (1, 0, 3).
        return v - Project(v, planeNormal);
    }
    // Needs a unit normal; another length scales the correction by its square. The sign of the
    // normal makes no difference.
    static constexpr Vector3 Reflect(const Vector3& direction, const Vector3& normal) {
        return direction - normal * (2.0f * Dot(normal, direction));
    }
};

}  // namespace engine
