#pragma once
// 4x4 float matrix, column-major (m[col * 4 + row]), as uploaded to GL without transposing.
// Vectors are columns: M * v; (A * B) * v applies B first.
#include <cstddef>

#include "engine/Quaternion.h"
#include "engine/Vector3.h"
#include "engine/Vector4.h"

namespace engine {

struct Matrix4x4 {
    // Elements: m[i] is the i-th float in column-major order, m(row, col) addresses by row and column.
    struct Elements {
        float v[16] = {};
        constexpr float& operator[](std::size_t i) { return v[i]; }
        constexpr float operator[](std::size_t i) const { return v[i]; }
        constexpr float& operator()(int row, int col) { return v[col * 4 + row]; }
        constexpr float operator()(int row, int col) const { return v[col * 4 + row]; }
    };
    Elements m;

    // All zero.
    constexpr Matrix4x4() = default;

    static constexpr Matrix4x4 Zero() { return {}; }
    static constexpr Matrix4x4 Identity() {
        Matrix4x4 r;
        r.m(0, 0) = r.m(1, 1) = r.m(2, 2) = r.m(3, 3) = 1.0f;
        return r;
    }
    static Matrix4x4 FromColumns(const Vector4& c0, const Vector4& c1, const Vector4& c2, const Vector4& c3);

    float* Data() { return m.v; }
    const float* Data() const { return m.v; }

    Vector4 GetColumn(int col) const { return {m(0, col), m(1, col), m(2, col), m(3, col)}; }
    Vector4 GetRow(int row) const { return {m(row, 0), m(row, 1), m(row, 2), m(row, 3)}; }
    void SetColumn(int col, const Vector4& c) { m(0, col) = c.x; m(1, col) = c.y; m(2, col) = c.z; m(3, col) = c.w; }
    void SetRow(int row, const Vector4& r) { m(row, 0) = r.x; m(row, 1) = r.y; m(row, 2) = r.z; m(row, 3) = r.w; }

    static Matrix4x4 Translate(const Vector3& t);
    static Matrix4x4 Rotate(const Quaternion& q);
    static Matrix4x4 Scale(const Vector3& s);
    // Translation * Rotation * Scale: scales, then rotates, then moves.
    static Matrix4x4 TRS(const Vector3& position, const Quaternion& rotation, const Vector3& scale);
    void SetTRS(const Vector3& position, const Quaternion& rotation, const Vector3& scale) { *this = TRS(position, rotation, scale); }

    // Projections map camera space (the camera's own left-handed space: +x right, +y up, +z forward,
    // i.e. the inverse of its transform, no flip) to GL clip space with depth -1 at near and +1 at far.
    // Perspective puts +z into w, so visible points have w > 0.
    static Matrix4x4 Perspective(float fovYDeg, float aspect, float zNear, float zFar);
    static Matrix4x4 Ortho(float left, float right, float bottom, float top, float zNear, float zFar);
    // Placed at from, +z toward to (a transform, not a view matrix).
    static Matrix4x4 LookAt(const Vector3& from, const Vector3& to, const Vector3& up = Vector3::Up());

    // General inverse; a singular matrix gives Zero().
    Matrix4x4 Inverse() const;
    static Matrix4x4 Inverse(const Matrix4x4& a) { return a.Inverse(); }
    Matrix4x4 Transpose() const;
    static Matrix4x4 Transpose(const Matrix4x4& a) { return a.Transpose(); }
    float Determinant() const;
    bool IsIdentity() const;

    // Full transform with the projective divide.
    Vector3 MultiplyPoint(const Vector3& p) const;
    // Affine transform (ignores the bottom row): faster for TRS matrices.
    Vector3 MultiplyPoint3x4(const Vector3& p) const {
        return {m(0, 0) * p.x + m(0, 1) * p.y + m(0, 2) * p.z + m(0, 3),
                m(1, 0) * p.x + m(1, 1) * p.y + m(1, 2) * p.z + m(1, 3),
                m(2, 0) * p.x + m(2, 1) * p.y + m(2, 2) * p.z + m(2, 3)};
    }
    // Direction: no translation.
    Vector3 MultiplyVector(const Vector3& v) const {
        return {m(0, 0) * v.x + m(0, 1) * v.y + m(0, 2) * v.z,
                m(1, 0) * v.x + m(1, 1) * v.y + m(1, 2) * v.z,
                m(2, 0) * v.x + m(2, 1) * v.y + m(2, 2) * v.z};
    }

    Vector3 GetPosition() const { return {m(0, 3), m(1, 3), m(2, 3)}; }
    // Rotation of the upper 3x3 once the column scales are divided out (meaningful for TRS matrices).
    Quaternion Rotation() const;
    // Column lengths of the upper 3x3, the sign of the determinant on x.
    Vector3 LossyScale() const;

    Matrix4x4 operator*(const Matrix4x4& b) const;
    Vector4 operator*(const Vector4& v) const;
    Matrix4x4& operator*=(const Matrix4x4& b) { return *this = *this * b; }

    bool operator==(const Matrix4x4& o) const;
    bool operator!=(const Matrix4x4& o) const { return !(*this == o); }
};

}  // namespace engine
