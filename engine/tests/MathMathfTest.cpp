/*
 * Pins down the scalar helpers by comparing them with hand-worked values, mostly at the edges:
 * ties, empty ranges, negative input and wrap-around. Exact comparison is used where the result
 * must be exact, and a tolerance where rounding may creep in. Each test stands alone and shares no
 * state.
 */
#include "engine/Mathf.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <type_traits>

using engine::Mathf;

TEST(Mathf, RoundToEvenSendsHalvesToTheEvenNeighbour) {
    struct Case {
        double in, out;
    } cases[] = {
        {0.5, 0.0},     {1.5, 2.0},   {2.5, 2.0},   {3.5, 4.0},   {-0.5, 0.0}, {-1.5, -2.0},
        {-2.5, -2.0},   {2.4999, 2.0}, {2.5001, 3.0}, {-2.5001, -3.0}, {7.0, 7.0}, {0.0, 0.0},
        {4503599627370495.5, 4503599627370496.0},  // largest doubles with a fraction
        {1e300, 1e300},
    };
    // EXPECT_EQ treats -0.0 and 0.0 as equal, so the sign of the zero obtained from -0.5 is not
    // checked.
    for (const auto& c : cases) EXPECT_EQ(Mathf::RoundToEven(c.in), c.out) << c.in;
    EXPECT_TRUE(std::isnan(Mathf::RoundToEven(std::nan(""))));
    EXPECT_EQ(Mathf::RoundToInt(2.5f), 2);
    EXPECT_EQ(Mathf::RoundToInt(-3.5f), -4);
}

TEST(Mathf, Approximately) {
    struct Case {
        float a, b;
        bool same;
    } cases[] = {
        {1.0f, 1.0f + FLT_EPSILON, true},
        {0.0f, FLT_EPSILON * 7.9f, true},
        {0.0f, FLT_EPSILON * 8.1f, false},
        {1e6f, 1e6f + 0.5f, true},    // relative tolerance: 1
        {1e6f, 1e6f + 1.5f, false},
        {-1e-7f, 1e-7f, true},
        {0.1f + 0.2f, 0.3f, true},
        {1.0f, 1.001f, false},
    };
    // Two tolerances are at work: about a millionth of the larger value, and a floor of 8 *
    // FLT_EPSILON near zero. So 7.9 epsilons from 0 still match and 8.1 do not. Both argument
    // orders must agree.
    for (const auto& c : cases) {
        EXPECT_EQ(Mathf::Approximately(c.a, c.b), c.same) << c.a << " " << c.b;
        EXPECT_EQ(Mathf::Approximately(c.b, c.a), c.same) << c.b << " " << c.a;
    }
}

TEST(Mathf, ClampLerpAndInverseLerp) {
    EXPECT_EQ(Mathf::Clamp(5.0f, 0.0f, 1.0f), 1.0f);
    EXPECT_EQ(Mathf::Clamp(-5, 0, 3), 0);
    EXPECT_EQ(Mathf::Clamp(0.25f, 0, 1), 0.25f);
    static_assert(std::is_same_v<decltype(Mathf::Clamp(7, 0, 3)), int>);
    // One float argument makes the result float even with int limits; otherwise 0.25f clamped to
    // 0..1 would be cut to 0.
    static_assert(std::is_same_v<decltype(Mathf::Clamp(7.0f, 0, 3)), float>);
    EXPECT_EQ(Mathf::Lerp(2.0f, 4.0f, 1.5f), 4.0f);
    EXPECT_EQ(Mathf::LerpUnclamped(2.0f, 4.0f, 1.5f), 5.0f);
    EXPECT_EQ(Mathf::InverseLerp(2.0f, 4.0f, 3.0f), 0.5f);
    // A range running downwards works too: (3.5 - 4) / (2 - 4) = 0.25.
    EXPECT_EQ(Mathf::InverseLerp(4.0f, 2.0f, 3.5f), 0.25f);
    EXPECT_EQ(Mathf::InverseLerp(2.0f, 4.0f, 9.0f), 1.0f);
    // An empty range must give 0, not the NaN of 0 / 0.
    EXPECT_EQ(Mathf::InverseLerp(3.0f, 3.0f, 3.0f), 0.0f);
}

TEST(Mathf, RepeatPingPongAndAngles) {
    struct Case {
        float t, repeat, pingpong;
    } cases[] = {{0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}, {2.5f, 2.5f, 1.5f}, {3.5f, 0.5f, 0.5f}, {-0.5f, 2.5f, 0.5f}};
    // Repeat wraps negatives upwards, so -0.5 over 3 is 2.5. PingPong over 2 has a period of 4:
    // 3.5 is on the way back, giving 4 - 3.5 = 0.5.
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(Mathf::Repeat(c.t, 3.0f), c.repeat) << c.t;
        EXPECT_FLOAT_EQ(Mathf::PingPong(c.t, 2.0f), c.pingpong) << c.t;
    }
    EXPECT_FLOAT_EQ(Mathf::DeltaAngle(350.0f, 10.0f), 20.0f);
    EXPECT_FLOAT_EQ(Mathf::DeltaAngle(10.0f, 350.0f), -20.0f);
    // 540 wraps to 180, and an exact half turn is reported as +180, not -180.
    EXPECT_FLOAT_EQ(Mathf::DeltaAngle(0.0f, 540.0f), 180.0f);
    // The result goes the short way, 350 + 20 * 0.5, and is not wrapped back to 0.
    EXPECT_FLOAT_EQ(Mathf::LerpAngle(350.0f, 10.0f, 0.5f), 360.0f);
}

TEST(Mathf, SignMoveTowardsSmoothStep) {
    EXPECT_EQ(Mathf::Sign(0.0f), 1.0f);
    EXPECT_EQ(Mathf::Sign(-0.1f), -1.0f);
    EXPECT_EQ(Mathf::MoveTowards(0.0f, 10.0f, 3.0f), 3.0f);
    EXPECT_EQ(Mathf::MoveTowards(0.0f, -10.0f, 3.0f), -3.0f);
    EXPECT_EQ(Mathf::MoveTowards(9.0f, 10.0f, 3.0f), 10.0f);
    EXPECT_EQ(Mathf::SmoothStep(0.0f, 10.0f, 0.5f), 5.0f);
    // The curve is t * t * (3 - 2t): 0.0625 * 2.5 = 0.15625, times 10.
    EXPECT_NEAR(Mathf::SmoothStep(0.0f, 10.0f, 0.25f), 1.5625f, 1e-5f);
    EXPECT_EQ(Mathf::SmoothStep(0.0f, 10.0f, 2.0f), 10.0f);
    EXPECT_NEAR(Mathf::Deg2Rad * 180.0f, 3.14159265f, 1e-6f);
}
