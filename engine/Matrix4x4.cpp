/*
 * Builds and combines 4x4 transforms that act on column vectors: translation sits in the fourth
 * column, and in a * b the right-hand matrix acts first. TRS is the shared builder behind Rotate
 * and LookAt, while Rotation and LossyScale read its parts back from the upper 3x3 columns.
 * Builders that start from a default-constructed matrix write just some cells and need the others
 * to be zero already.
 */
#include "engine/Matrix4x4.h"

#include <cmath>

namespace engine {

Matrix4x4 Matrix4x4::FromColumns(const Vector4& c0, const Vector4& c1, const Vector4& c2, const Vector4& c3) {
    Matrix4x4 r;
    r.SetColumn(0, c0);
    r.SetColumn(1, c1);
    r.SetColumn(2, c2);
    r.SetColumn(3, c3);
    return r;
}

Matrix4x4 Matrix4x4::Translate(const Vector3& t) {
    Matrix4x4 r = Identity();
    r.m(0, 3) = t.x;
    r.m(1, 3) = t.y;
    r.m(2, 3) = t.z;
    return r;
}

Matrix4x4 Matrix4x4::Rotate(const Quaternion& q) { return TRS(Vector3::Zero(), q, Vector3::One()); }

Matrix4x4 Matrix4x4::Scale(const Vector3& s) {
    Matrix4x4 r;
    r.m(0, 0) = s.x;
    r.m(1, 1) = s.y;
    r.m(2, 2) = s.z;
    r.m(3, 3) = 1.0f;
    return r;
}

// Each of the first three columns is a rotated axis times its scale, so a point is scaled, then
// rotated, then moved. The quaternion needs unit length. A quarter turn about z (z = w = 0.7071)
// gives zz = wz = 0.5, so with scale 1 the first column is (0, 1, 0): x turns into y.
Matrix4x4 Matrix4x4::TRS(const Vector3& position, const Quaternion& rotation, const Vector3& scale) {
    const float x = rotation.x, y = rotation.y, z = rotation.z, w = rotation.w;
    const float xx = x * x, yy = y * y, zz = z * z;
    const float xy = x * y, xz = x * z, yz = y * z, wx = w * x, wy = w * y, wz = w * z;
    Matrix4x4 r;
    r.m(0, 0) = (1.0f - 2.0f * (yy + zz)) * scale.x;
    r.m(1, 0) = 2.0f * (xy + wz) * scale.x;
    r.m(2, 0) = 2.0f * (xz - wy) * scale.x;
    r.m(0, 1) = 2.0f * (xy - wz) * scale.y;
    r.m(1, 1) = (1.0f - 2.0f * (xx + zz)) * scale.y;
    r.m(2, 1) = 2.0f * (yz + wx) * scale.y;
    r.m(0, 2) = 2.0f * (xz + wy) * scale.z;
    r.m(1, 2) = 2.0f * (yz - wx) * scale.z;
    r.m(2, 2) = (1.0f - 2.0f * (xx + yy)) * scale.z;
    r.m(0, 3) = position.x;
    r.m(1, 3) = position.y;
    r.m(2, 3) = position.z;
    r.m(3, 3) = 1.0f;
    return r;
}

// Looks along +z, with near mapped to -1 and far to 1 after the division by w, which holds z. With
// zNear 1 and zFar 3 the depth row is 2z - 3: z = 1 gives -1 / 1 = -1, z = 3 gives 3 / 3 = 1. The
// aspect must not be zero, and zFar must differ from zNear.
Matrix4x4 Matrix4x4::Perspective(float fovYDeg, float aspect, float zNear, float zFar) {
    const float f = 1.0f / std::tan(fovYDeg * Mathf::Deg2Rad * 0.5f);
    const float depth = zFar - zNear;
    Matrix4x4 r;
    r.m(0, 0) = f / aspect;
    r.m(1, 1) = f;
    r.m(2, 2) = (zFar + zNear) / depth;
    r.m(2, 3) = -2.0f * zFar * zNear / depth;
    r.m(3, 2) = 1.0f;
    return r;
}

// Maps each range linearly onto -1 to 1 while w stays 1: for left 0 and right 800, x = 400 gives
// 0.0025 * 400 - 1 = 0. The two ends of a range must differ.
Matrix4x4 Matrix4x4::Ortho(float left, float right, float bottom, float top, float zNear, float zFar) {
    Matrix4x4 r = Identity();
    r.m(0, 0) = 2.0f / (right - left);
    r.m(1, 1) = 2.0f / (top - bottom);
    r.m(2, 2) = 2.0f / (zFar - zNear);
    r.m(0, 3) = -(right + left) / (right - left);
    r.m(1, 3) = -(top + bottom) / (top - bottom);
    r.m(2, 3) = -(zFar + zNear) / (zFar - zNear);
    return r;
}

// Places an object at from, facing to; a view matrix would be the inverse of this.
Matrix4x4 Matrix4x4::LookAt(const Vector3& from, const Vector3& to, const Vector3& up) {
    return TRS(from, Quaternion::LookRotation(to - from, up), Vector3::One());
}

Matrix4x4 Matrix4x4::Inverse() const {
    // Adjugate over the determinant, in double so near-singular TRS chains keep their precision.
    double a[16];
    for (int i = 0; i < 16; ++i) a[i] = m.v[i];
    double inv[16];
    // inv is filled with cofactors already transposed: inv[4] belongs to a[1]. The formulas hold
    // for row-wise and column-wise storage alike, as inverting and transposing can be swapped.
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
             a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
             a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
             a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
              a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
             a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
             a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
             a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
              a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
             a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
             a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
              a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
              a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
             a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
             a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
              a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
              a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
    double det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    Matrix4x4 r;
    // A singular or non-finite matrix gives a default-constructed one back, with no error
    // reported. Otherwise, Scale(2, 2, 2) for example has inv[0] = 4 and det = 8, and 4 / 8 = 0.5.
    if (det == 0.0 || !std::isfinite(det)) return r;
    double invDet = 1.0 / det;
    for (int i = 0; i < 16; ++i) r.m.v[i] = static_cast<float>(inv[i] * invDet);
    return r;
}

Matrix4x4 Matrix4x4::Transpose() const {
    Matrix4x4 r;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) r.m(row, col) = m(col, row);
    return r;
}

float Matrix4x4::Determinant() const {
    // c0 to c3 are the cofactors Inverse puts in inv[0], inv[4], inv[8] and inv[12]. Casting the
    // first factor keeps each whole product in double.
    const float* a = m.v;
    double c0 = double(a[5]) * a[10] * a[15] - double(a[5]) * a[11] * a[14] - double(a[9]) * a[6] * a[15] +
                double(a[9]) * a[7] * a[14] + double(a[13]) * a[6] * a[11] - double(a[13]) * a[7] * a[10];
    double c1 = -double(a[4]) * a[10] * a[15] + double(a[4]) * a[11] * a[14] + double(a[8]) * a[6] * a[15] -
                double(a[8]) * a[7] * a[14] - double(a[12]) * a[6] * a[11] + double(a[12]) * a[7] * a[10];
    double c2 = double(a[4]) * a[9] * a[15] - double(a[4]) * a[11] * a[13] - double(a[8]) * a[5] * a[15] +
                double(a[8]) * a[7] * a[13] + double(a[12]) * a[5] * a[11] - double(a[12]) * a[7] * a[9];
    double c3 = -double(a[4]) * a[9] * a[14] + double(a[4]) * a[10] * a[13] + double(a[8]) * a[5] * a[14] -
                double(a[8]) * a[6] * a[13] - double(a[12]) * a[5] * a[10] + double(a[12]) * a[6] * a[9];
    return static_cast<float>(a[0] * c0 + a[1] * c1 + a[2] * c2 + a[3] * c3);
}

// The comparison is exact: a product that is off by one rounding step is not identity.
bool Matrix4x4::IsIdentity() const { return *this == Identity(); }

Vector3 Matrix4x4::MultiplyPoint(const Vector3& p) const {
    Vector4 r = *this * Vector4(p, 1.0f);
    // For w = 0 there is no finite point, and the result is zero rather than infinity. A w of 2
    // turns (2, 0, 1) into (1, 0, 0.5).
    float w = r.w != 0.0f ? 1.0f / r.w : 0.0f;
    return {r.x * w, r.y * w, r.z * w};
}

Quaternion Matrix4x4::Rotation() const {
    return Quaternion::LookRotation(Vector3{m(0, 2), m(1, 2), m(2, 2)}, Vector3{m(0, 1), m(1, 1), m(2, 1)});
}

Vector3 Matrix4x4::LossyScale() const {
    Vector3 s{Vector3{m(0, 0), m(1, 0), m(2, 0)}.Magnitude(), Vector3{m(0, 1), m(1, 1), m(2, 1)}.Magnitude(),
              Vector3{m(0, 2), m(1, 2), m(2, 2)}.Magnitude()};
    // Lengths lose the sign; a negative determinant shows a mirroring, which is put on x whichever
    // axis had it. Scale(1, -2, 3) comes back as (-1, 2, 3), and two negative axes come back
    // positive.
    const float det3 = m(0, 0) * (m(1, 1) * m(2, 2) - m(1, 2) * m(2, 1)) -
                       m(0, 1) * (m(1, 0) * m(2, 2) - m(1, 2) * m(2, 0)) +
                       m(0, 2) * (m(1, 0) * m(2, 1) - m(1, 1) * m(2, 0));
    if (det3 < 0.0f) s.x = -s.x;
    return s;
}

// The order matters: Translate(1, 0, 0) * Scale(2, 2, 2) takes x = 1 to 3, the reverse order takes
// it to 4.
Matrix4x4 Matrix4x4::operator*(const Matrix4x4& b) const {
    Matrix4x4 r;
    for (int col = 0; col < 4; ++col) {
        const float b0 = b.m(0, col), b1 = b.m(1, col), b2 = b.m(2, col), b3 = b.m(3, col);
        for (int row = 0; row < 4; ++row)
            r.m(row, col) = m(row, 0) * b0 + m(row, 1) * b1 + m(row, 2) * b2 + m(row, 3) * b3;
    }
    return r;
}

Vector4 Matrix4x4::operator*(const Vector4& v) const {
    return {m(0, 0) * v.x + m(0, 1) * v.y + m(0, 2) * v.z + m(0, 3) * v.w,
            m(1, 0) * v.x + m(1, 1) * v.y + m(1, 2) * v.z + m(1, 3) * v.w,
            m(2, 0) * v.x + m(2, 1) * v.y + m(2, 2) * v.z + m(2, 3) * v.w,
            m(3, 0) * v.x + m(3, 1) * v.y + m(3, 2) * v.z + m(3, 3) * v.w};
}

bool Matrix4x4::operator==(const Matrix4x4& o) const {
    // Float rules apply: -0 equals 0, and a matrix holding NaN is not equal even to itself.
    for (int i = 0; i < 16; ++i)
        if (m.v[i] != o.m.v[i]) return false;
    return true;
}

}  // namespace engine
