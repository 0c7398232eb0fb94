/*
 * Checks the engine's vector types against hand-worked values: layout, handedness, normalising,
 * equality, angles, projections and conversions. Many tests run a table of cases through one loop
 * and stream the failing input. Near compares within a tolerance, while ExactlyEquals serves where
 * results must match to the bit or a conversion must not alter a value. The tests share no state,
 * so they can run in any order.
 */
#include <gtest/gtest.h>

#include <type_traits>

#include "MathTestUtil.h"

using namespace engine;
using mathtest::Near;

// Three floats with no padding and no hidden members, so an array of Vector3 is a plain run of
// packed floats. Adding a field or a virtual method would break this at compile time.
static_assert(sizeof(Vector3) == 12 && std::is_standard_layout_v<Vector3>);
static_assert(sizeof(Vector2) == 8 && sizeof(Vector4) == 16);
static_assert(std::is_trivially_copyable_v<Vector3> && std::is_trivially_copyable_v<Quaternion>);

// The products run in a cycle: Right x Up = Forward, Up x Forward = Right, Forward x Right = Up.
// Swapping the operands flips the sign, which the last line pins with Back.
TEST(Vector3, CrossFollowsTheLeftHandedAxes) {
    EXPECT_TRUE(Vector3::ExactlyEquals(Vector3::Cross(Vector3::Right(), Vector3::Up()), Vector3::Forward()));
    EXPECT_TRUE(Vector3::ExactlyEquals(Vector3::Cross(Vector3::Up(), Vector3::Forward()), Vector3::Right()));
    EXPECT_TRUE(Vector3::ExactlyEquals(Vector3::Cross(Vector3::Forward(), Vector3::Right()), Vector3::Up()));
    EXPECT_TRUE(Vector3::ExactlyEquals(Vector3::Cross(Vector3::Up(), Vector3::Right()), Vector3::Back()));
}

// The cut-off lies between 1e-5 and 2e-5: a length of 1e-5 still gives zero, 2e-5 gives a full
// unit vector. A zero vector stays zero instead of dividing by its length. The ordinary case has
// length 5, so {3, 0, 4} becomes {0.6, 0, 0.8}.
TEST(Vector3, NormalizedCutsOffAtTinyLengths) {
    struct Case {
        Vector3 v;
        Vector3 expect;
    } cases[] = {
        {{3, 0, 4}, {0.6f, 0, 0.8f}},
        {{1e-5f, 0, 0}, {0, 0, 0}},
        {{0, 0, 0.9e-5f}, {0, 0, 0}},
        {{0, 2e-5f, 0}, {0, 1, 0}},
        {{0, 0, 0}, {0, 0, 0}},
    };
    for (const auto& c : cases) EXPECT_TRUE(Near(c.v.Normalized(), c.expect, 1e-6f)) << mathtest::Str(c.v);
}

// operator== accepts a difference of about 1e-6 in one component but not 1e-4. ExactlyEquals tells
// even the smaller one apart, so use it where rounding matters.
TEST(Vector3, EqualityIsApproximateExactlyEqualsIsNot) {
    Vector3 a{1, 2, 3};
    Vector3 b{1.000001f, 2, 3};
    EXPECT_EQ(a, b);
    EXPECT_FALSE(Vector3::ExactlyEquals(a, b));
    EXPECT_NE(a, (Vector3{1.0001f, 2, 3}));
    EXPECT_TRUE(Vector3::ExactlyEquals(a, Vector3{1, 2, 3}));
}

// Vectors too short to have a usable direction give 0, not NaN and not their geometric angle: the
// two 1e-9 vectors are perpendicular, yet 0 is expected.
TEST(Vector3, AngleIsUnsignedAndSafe) {
    struct Case {
        Vector3 a, b;
        float deg;
    } cases[] = {
        {Vector3::Forward(), Vector3::Right(), 90},
        {Vector3::Forward(), Vector3::Back(), 180},
        {Vector3::Forward(), {1, 0, 1}, 45},
        {{1, 0, 1}, {-1, 0, 0}, 135},
        {{0.1f, 0.1f, 0.1f}, {0.1f, 0.1f, 0.1f}, 0},  // dot/len slightly over 1 must not give NaN
        {{0, 0, 0}, Vector3::Up(), 0},
        {{1e-20f, 0, 0}, Vector3::Up(), 0},
        {{1e-9f, 0, 0}, {0, 0, 1e-9f}, 0},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(Vector3::Angle(c.a, c.b), c.deg, 1e-3f) << mathtest::Str(c.a) << mathtest::Str(c.b);
        // Swapping the arguments must not change the result, as the angle carries no sign.
        EXPECT_NEAR(Vector3::Angle(c.b, c.a), c.deg, 1e-3f);
    }
}

// The sign follows the cross product of from and to measured along the axis. Forward x Right is
// Up, so that turn is +90 about Up and -90 about Down.
TEST(Vector3, SignedAngleIsPositiveForPositiveTurnsAboutTheAxis) {
    struct Case {
        Vector3 from, to, axis;
        float deg;
    } cases[] = {
        {Vector3::Forward(), Vector3::Right(), Vector3::Up(), 90},
        {Vector3::Right(), Vector3::Forward(), Vector3::Up(), -90},
        {Vector3::Forward(), Vector3::Down(), Vector3::Right(), 90},
        {Vector3::Forward(), Vector3::Up(), Vector3::Right(), -90},
        {Vector3::Right(), Vector3::Up(), Vector3::Forward(), 90},
        {Vector3::Forward(), Vector3::Right(), Vector3::Down(), -90},
    };
    for (const auto& c : cases) EXPECT_NEAR(Vector3::SignedAngle(c.from, c.to, c.axis), c.deg, 1e-3f);

    // Agrees with AngleAxis for any perpendicular pair.
    const Vector3 axis = Vector3{0.3f, 1.0f, -0.2f}.Normalized();
    // The start vector must be perpendicular to the axis. Otherwise the rotation sweeps a cone,
    // and the angle between from and to comes out smaller than the turn.
    const Vector3 from = Vector3::ProjectOnPlane({1, 0.5f, 2}, axis);
    // The turns stay short of 180 degrees either way, since at exactly half a turn both signs
    // describe the same result.
    for (float deg : {-179.0f, -120.0f, -45.0f, -1.0f, 1.0f, 30.0f, 90.0f, 170.0f}) {
        Vector3 to = Quaternion::AngleAxis(deg, axis) * from;
        EXPECT_NEAR(Vector3::SignedAngle(from, to, axis), deg, 1e-2f) << deg;
    }
}

// The vector projected onto need not be of unit length: {3, 4, 5} on {0, 2, 0} gives 8 / 4 = 2
// times that vector, so {0, 4, 0}. MoveTowards stops at the target instead of overshooting, and
// Lerp clamps t = 3 to 1 while LerpUnclamped extrapolates.
TEST(Vector3, ProjectionsAndMoves) {
    EXPECT_TRUE(Near(Vector3::Project({3, 4, 5}, {0, 2, 0}), {0, 4, 0}));
    EXPECT_TRUE(Near(Vector3::ProjectOnPlane({3, 4, 5}, {0, 2, 0}), {3, 0, 5}));
    EXPECT_TRUE(Near(Vector3::Project({3, 4, 5}, Vector3::Zero()), Vector3::Zero()));
    EXPECT_TRUE(Near(Vector3::MoveTowards({0, 0, 0}, {0, 0, 10}, 4), {0, 0, 4}));
    EXPECT_TRUE(Near(Vector3::MoveTowards({0, 0, 0}, {0, 0, 10}, 40), {0, 0, 10}));
    EXPECT_TRUE(Near(Vector3::Lerp({0, 0, 0}, {2, 4, 6}, 0.5f), {1, 2, 3}));
    EXPECT_TRUE(Near(Vector3::Lerp({0, 0, 0}, {2, 4, 6}, 3), {2, 4, 6}));
    EXPECT_TRUE(Near(Vector3::LerpUnclamped({0, 0, 0}, {2, 4, 6}, -1), {-2, -4, -6}));
    EXPECT_TRUE(Near(Vector3::Scale({1, 2, 3}, {2, 3, 4}), {2, 6, 12}));
    EXPECT_TRUE(Near(Vector3::Min({1, 5, 3}, {2, 3, -4}), {1, 3, -4}));
    EXPECT_TRUE(Near(Vector3::Max({1, 5, 3}, {2, 3, -4}), {2, 5, 3}));
    // Reflection takes away twice the part along the normal: that part is -1 here, so y goes from
    // -1 to 1 and x is kept.
    EXPECT_TRUE(Near(Vector3::Reflect({1, -1, 0}, Vector3::Up()), {1, 1, 0}));
    EXPECT_FLOAT_EQ(Vector3::Distance({1, 1, 1}, {1, 4, 5}), 5.0f);
    EXPECT_FLOAT_EQ(Vector3::ClampMagnitude({0, 6, 8}, 5).Magnitude(), 5.0f);
}

TEST(Vector2, AnglesAndConversions) {
    EXPECT_NEAR(Vector2::SignedAngle(Vector2::Right(), Vector2::Up()), 90.0f, 1e-4f);
    EXPECT_NEAR(Vector2::SignedAngle(Vector2::Up(), Vector2::Right()), -90.0f, 1e-4f);
    EXPECT_EQ(Vector2::Angle(Vector2::Zero(), Vector2::Up()), 0.0f);
    // The conversions are implicit both ways: going to Vector3 fills z with 0, going back drops z
    // without a warning.
    Vector3 v = Vector2{1, 2};
    EXPECT_TRUE(Vector3::ExactlyEquals(v, {1, 2, 0}));
    Vector2 w = Vector3{1, 2, 3};
    EXPECT_TRUE(Vector2::ExactlyEquals(w, {1, 2}));
    EXPECT_EQ(Vector2(3, 4).Normalized(), Vector2(0.6f, 0.8f));
}

TEST(Vector4, ArithmeticAndNormalize) {
    Vector4 v{1, 2, 3, 4};
    EXPECT_FLOAT_EQ(Vector4::Dot(v, v), 30.0f);
    EXPECT_EQ(v * 2.0f - v, v);
    // A length of 1e-6 is under the cut-off, so the result is zero, as with Vector3.
    EXPECT_EQ(Vector4(0, 0, 0, 1e-6f).Normalized(), Vector4::Zero());
    EXPECT_FLOAT_EQ(Vector4(0, 3, 0, 4).Normalized().w, 0.8f);
    EXPECT_TRUE(Vector3::ExactlyEquals(Vector4(Vector3{1, 2, 3}, 1).XYZ(), {1, 2, 3}));
}
