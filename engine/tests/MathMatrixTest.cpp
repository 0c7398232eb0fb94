/*
 * Checks 4x4 matrices: storage order, building from position, rotation and scale, inversion,
 * decomposition and the camera projections. Vectors are columns, so in a product the right-hand
 * factor acts first. Most expectations are points whose image can be worked out by hand; the
 * inverses are checked by multiplying back to identity. General supplies a matrix with no special
 * form, so shortcuts that hold only for affine matrices would show up.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "MathTestUtil.h"

using namespace engine;
using mathtest::Near;
using mathtest::SameRotation;

namespace {

::testing::AssertionResult NearIdentity(const Matrix4x4& a, float tol = 1e-4f) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (std::fabs(a.m(r, c) - (r == c ? 1.0f : 0.0f)) > tol)
                return ::testing::AssertionFailure() << "element (" << r << "," << c << ") = " << a.m(r, c);
    return ::testing::AssertionSuccess();
}

Matrix4x4 General() {
    // No structure at all: not affine, not orthogonal.
    Matrix4x4 m;
    const float v[16] = {2, 1, 0, 0.5f, -1, 3, 1, 0, 0.5f, 0, 4, 1, 1, 2, -1, 3};
    // Values go in by storage index, so each group of four in v is a column, not a row. Element
    // (r, c) is v[r + 4 * c].
    for (int i = 0; i < 16; ++i) m.m[i] = v[i];
    return m;
}

}  // namespace

TEST(Matrix4x4, ColumnMajorLayout) {
    Matrix4x4 t = Matrix4x4::Translate({1, 2, 3});
    // Index 12 is row 0 of column 3, where the x translation lives.
    EXPECT_EQ(t.m[12], 1.0f);
    EXPECT_EQ(t.m[13], 2.0f);
    EXPECT_EQ(t.m[14], 3.0f);
    EXPECT_EQ(t.m(0, 3), 1.0f);
    EXPECT_EQ(t.Data()[13], 2.0f);
    Matrix4x4 g = General();
    // Row 3, column 0 is v[3] = 0.5, while row 0, column 1 is v[4] = -1. A row-major reading would
    // swap these two.
    EXPECT_EQ(g.m(3, 0), 0.5f);
    EXPECT_EQ(g.m(0, 1), -1.0f);
    EXPECT_EQ(g.Transpose().m(0, 3), 0.5f);
    EXPECT_TRUE(Vector4::ExactlyEquals(g.GetColumn(1), {-1, 3, 1, 0}));
    EXPECT_TRUE(Vector4::ExactlyEquals(g.GetRow(0), {2, -1, 0.5f, 1}));
    EXPECT_TRUE(Matrix4x4::Identity().IsIdentity());
    EXPECT_FALSE(t.IsIdentity());
}

TEST(Matrix4x4, TRSScalesThenRotatesThenMoves) {
    struct Case {
        Vector3 pos;
        Quaternion rot;
        Vector3 scale, point, expect;
    } cases[] = {
        {{1, 2, 3}, Quaternion::AngleAxis(90, Vector3::Up()), {2, 2, 2}, Vector3::Forward(), {3, 2, 3}},
        {{0, 0, 0}, Quaternion::AngleAxis(90, Vector3::Up()), {1, 1, 3}, Vector3::Forward(), {3, 0, 0}},
        {{0, 0, 0}, Quaternion::AngleAxis(90, Vector3::Right()), {1, 2, 1}, Vector3::Up(), {0, 0, 2}},
        {{-5, 0, 0}, Quaternion::Identity(), {1, 1, 1}, {1, 1, 1}, {-4, 1, 1}},
        {{0, 1, 0}, Quaternion::Euler(0, 180, 0), {-1, 1, 1}, {1, 0, 1}, {1, 1, -1}},
        {{10, 0, 0}, Quaternion::AngleAxis(90, Vector3::Forward()), {1, 1, 1}, Vector3::Right(), {10, 1, 0}},
    };
    // In the first case forward is scaled to (0, 0, 2), turned to (2, 0, 0), then moved to (3, 2,
    // 3). The second shows the order: the z scale of 3 must act before the turn sends z to x, or
    // the result would be (1, 0, 0).
    for (const auto& c : cases) {
        Matrix4x4 m = Matrix4x4::TRS(c.pos, c.rot, c.scale);
        EXPECT_TRUE(Near(m.MultiplyPoint3x4(c.point), c.expect)) << mathtest::Str(c.point);
        EXPECT_TRUE(Near(m.MultiplyPoint(c.point), c.expect));
        // A direction has no position, so the translation must drop out while rotation and scale
        // remain.
        EXPECT_TRUE(Near(m.MultiplyVector(c.point), c.expect - c.pos));
        Matrix4x4 composed = Matrix4x4::Translate(c.pos) * Matrix4x4::Rotate(c.rot) * Matrix4x4::Scale(c.scale);
        EXPECT_TRUE(Near(composed.MultiplyPoint(c.point), c.expect));
    }
}

TEST(Matrix4x4, InverseTimesMatrixIsIdentity) {
    Matrix4x4 cases[] = {
        Matrix4x4::Identity(),
        Matrix4x4::TRS({1, 2, 3}, Quaternion::Euler(10, 20, 30), {1, 1, 1}),
        Matrix4x4::TRS({-100, 50, 7}, Quaternion::Euler(-80, 190, 5), {0.5f, 2, 3}),
        Matrix4x4::TRS({0, 0, 0}, Quaternion::Identity(), {-1, 1, 0.01f}),
        Matrix4x4::Perspective(60, 16.0f / 9.0f, 0.3f, 1000),
        Matrix4x4::Ortho(-2, 3, -1, 4, 0.1f, 50),
        General(),
    };
    // Multiplying on both sides also covers both forms of Inverse, the member and the static one.
    // The projections and General have a bottom row other than 0, 0, 0, 1, so they need a full 4x4
    // inverse.
    for (const Matrix4x4& m : cases) {
        EXPECT_TRUE(NearIdentity(m.Inverse() * m));
        EXPECT_TRUE(NearIdentity(m * Matrix4x4::Inverse(m)));
    }
    Matrix4x4 trs = Matrix4x4::TRS({4, 5, 6}, Quaternion::Euler(30, 40, 50), {2, 3, 4});
    Vector3 p{1, -2, 3};
    EXPECT_TRUE(Near(trs.Inverse().MultiplyPoint3x4(trs.MultiplyPoint3x4(p)), p));
    // Flattening y cannot be undone; the agreed answer for a singular matrix is all zeros, not
    // infinities or NaN.
    EXPECT_EQ(Matrix4x4::Scale({1, 0, 1}).Inverse(), Matrix4x4::Zero());
}

TEST(Matrix4x4, DeterminantAndDecomposition) {
    EXPECT_FLOAT_EQ(Matrix4x4::Scale({2, 3, 4}).Determinant(), 24.0f);
    EXPECT_NEAR(General().Determinant() * General().Inverse().Determinant(), 1.0f, 1e-4f);
    Quaternion q = Quaternion::Euler(20, -70, 15);
    Matrix4x4 m = Matrix4x4::TRS({1, 2, 3}, q, {2, 3, 4});
    EXPECT_TRUE(SameRotation(m.Rotation(), q));
    EXPECT_TRUE(Near(m.LossyScale(), {2, 3, 4}));
    EXPECT_TRUE(Near(m.GetPosition(), {1, 2, 3}));
    // A mirrored axis must come back as a negative scale, since column lengths alone would give
    // (2, 3, 4).
    EXPECT_TRUE(Near(Matrix4x4::TRS({}, q, {-2, 3, 4}).LossyScale(), {-2, 3, 4}));
}

TEST(Matrix4x4, ProductComposesRightToLeft) {
    Matrix4x4 a = Matrix4x4::TRS({1, 0, 0}, Quaternion::Euler(0, 90, 0), {1, 1, 1});
    Matrix4x4 b = General();
    // General makes w of b * p equal 5.25, so a's translation must be scaled by w and not simply
    // added.
    Vector4 p{0.5f, -1, 2, 1};
    Vector4 lhs = (a * b) * p, rhs = a * (b * p);
    EXPECT_NEAR(lhs.x, rhs.x, 1e-4f);
    EXPECT_NEAR(lhs.y, rhs.y, 1e-4f);
    EXPECT_NEAR(lhs.z, rhs.z, 1e-4f);
    EXPECT_NEAR(lhs.w, rhs.w, 1e-4f);
    EXPECT_EQ(Matrix4x4::Identity() * b, b);
}

TEST(Matrix4x4, PerspectiveLooksDownPositiveZ) {
    // The field of view is vertical. At z = 10 depth is 102/100 - 202/(100 * 10) = 0.818, so depth
    // is not linear in distance: a tenth of the way in is already near 1.
    const float fov = 90, aspect = 2, n = 1, f = 101;
    Matrix4x4 p = Matrix4x4::Perspective(fov, aspect, n, f);
    struct Case {
        Vector3 view, ndc;
    } cases[] = {
        {{0, 0, n}, {0, 0, -1}},
        {{0, 0, f}, {0, 0, 1}},
        {{0, 10, 10}, {0, 1, 0.818f}},   // top edge of a 90 degree field
        {{20, -10, 10}, {1, -1, 0.818f}},  // width is twice the height
        {{-1, 0.5f, 1}, {-0.5f, 0.5f, -1}},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(Near(p.MultiplyPoint(c.view), c.ndc, 1e-4f)) << mathtest::Str(c.view);
        EXPECT_FLOAT_EQ((p * Vector4(c.view, 1)).w, c.view.z);  // w > 0 in front of the camera
    }
}

TEST(Matrix4x4, OrthoMapsTheBoxToTheClipCube) {
    Matrix4x4 o = Matrix4x4::Ortho(-4, 4, -2, 2, 1, 11);
    EXPECT_TRUE(Near(o.MultiplyPoint({-4, -2, 1}), {-1, -1, -1}));
    EXPECT_TRUE(Near(o.MultiplyPoint({4, 2, 11}), {1, 1, 1}));
    // Unlike perspective, depth is linear here: 6 lies midway between 1 and 11 and maps to 0.
    EXPECT_TRUE(Near(o.MultiplyPoint({0, 1, 6}), {0, 0.5f, 0}));
}

TEST(Matrix4x4, LookAtPlacesAndAims) {
    Matrix4x4 m = Matrix4x4::LookAt({0, 0, -10}, {10, 0, -10});
    // The matrix takes local space to world space, the opposite of a view matrix: one unit along
    // local forward ends one unit from the eye towards the target.
    EXPECT_TRUE(Near(m.MultiplyPoint3x4({0, 0, 1}), {1, 0, -10}));
    EXPECT_TRUE(Near(m.MultiplyVector(Vector3::Up()), Vector3::Up()));
}
