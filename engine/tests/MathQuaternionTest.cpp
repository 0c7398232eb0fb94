/*
 * Fixes the rotation conventions and then tests the operations built on them. A positive turn
 * about up takes forward to right, Euler angles apply z, then x, then y, and a product applies its
 * right-hand factor first. Because q and -q are the same rotation, results are compared with
 * SameRotation or by the vectors they turn, seldom by components. Later tests build their expected
 * values with AngleAxis and Euler, so when several fail, start with the first two.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "MathTestUtil.h"

using namespace engine;
using mathtest::Near;
using mathtest::SameRotation;

namespace {

const Vector3 kUp = Vector3::Up(), kDown = Vector3::Down(), kForward = Vector3::Forward(), kBack = Vector3::Back(),
              kRight = Vector3::Right(), kLeft = Vector3::Left();

}  // namespace

TEST(Quaternion, PositiveTurnsAboutEachAxis) {
    struct Case {
        float deg;
        Vector3 axis, in, out;
    } cases[] = {
        {90, kUp, kForward, kRight},       {90, kUp, kRight, kBack},       {-90, kUp, kForward, kLeft},
        {90, kRight, kForward, kDown},     {90, kRight, kUp, kForward},    {90, kForward, kRight, kUp},
        {90, kForward, kUp, kLeft},        {180, kUp, kForward, kBack},    {90, {0, 5, 0}, kForward, kRight},
        {120, {1, 1, 1}, kRight, kUp},     {120, {1, 1, 1}, kUp, kForward}, {0, kUp, {1, 2, 3}, {1, 2, 3}},
    };
    // Axes need not be unit length: (0, 5, 0) acts like up. A turn of 120 degrees about (1, 1, 1)
    // cycles the axes, right to up to forward, which catches a sign error in any one of them.
    for (const auto& c : cases)
        EXPECT_TRUE(Near(Quaternion::AngleAxis(c.deg, c.axis) * c.in, c.out)) << c.deg << " about " << mathtest::Str(c.axis);
    // A zero axis has no direction to normalise, so it must give exactly the identity.
    EXPECT_TRUE(Quaternion::ExactlyEquals(Quaternion::AngleAxis(30, Vector3::Zero()), Quaternion::Identity()));
}

TEST(Quaternion, EulerAppliesZThenXThenY) {
    struct Case {
        Vector3 euler, in, out;
    } cases[] = {
        {{90, 0, 0}, kForward, kDown},  {{0, 90, 0}, kForward, kRight}, {{0, 0, 90}, kRight, kUp},
        {{90, 90, 0}, kForward, kDown}, {{90, 90, 0}, kRight, kBack},   {{0, 90, 90}, kRight, kUp},
        {{90, 0, 90}, kRight, kForward},   {{90, 0, 90}, kUp, kLeft},      {{-90, 90, 0}, kForward, kUp},
        {{0, 90, 90}, kUp, kForward},
    };
    // The two-angle cases tell the orders apart. With (90, 90, 0), forward first pitches down and
    // the yaw then leaves it there; yawing first would send it to right, where the pitch has no
    // effect.
    for (const auto& c : cases)
        EXPECT_TRUE(Near(Quaternion::Euler(c.euler) * c.in, c.out)) << mathtest::Str(c.euler) << " on " << mathtest::Str(c.in);

    for (Vector3 e : {Vector3{10, 20, 30}, Vector3{-75, 200, 95}, Vector3{123, -45, 300}}) {
        Quaternion composed =
            Quaternion::AngleAxis(e.y, kUp) * Quaternion::AngleAxis(e.x, kRight) * Quaternion::AngleAxis(e.z, kForward);
        EXPECT_TRUE(SameRotation(Quaternion::Euler(e), composed, 1e-3f)) << mathtest::Str(e);
        EXPECT_TRUE(SameRotation(Quaternion::Euler(e.x, e.y, e.z), composed, 1e-3f));
    }
}

TEST(Quaternion, EulerAnglesGivesBackCanonicalAngles) {
    struct Case {
        Vector3 in, out;
    } cases[] = {
        {{0, 0, 0}, {0, 0, 0}},          {{10, 20, 30}, {10, 20, 30}},     {{-10, -20, -30}, {350, 340, 330}},
        {{45, 180, 0}, {45, 180, 0}},    {{80, 359, 1}, {80, 359, 1}},     {{0, 720 + 15, 0}, {0, 15, 0}},
        {{-89, 0, 0}, {271, 0, 0}},      {{30, 0, 270}, {30, 0, 270}},     {{0, 0, -0.5f}, {0, 0, 359.5f}},
        // Straight up or down: the turn about the vertical goes into y.
        {{90, 30, 0}, {90, 30, 0}},      {{90, 30, 40}, {90, 350, 0}},     {{-90, 30, 40}, {270, 70, 0}},
    };
    for (const auto& c : cases) {
        // Near compares plain numbers and does not wrap, so the form must be exact: -10 has to
        // come back as 350. At pitch 90 only y - z matters, and 30 - 40 becomes 350 with z set to
        // 0. At -90 it is the sum, 30 + 40 = 70.
        Vector3 got = Quaternion::Euler(c.in).EulerAngles();
        EXPECT_TRUE(Near(got, c.out, 2e-3f)) << mathtest::Str(c.in) << " -> " << mathtest::Str(got);
    }
}

TEST(Quaternion, EulerAnglesRoundTripsAnyRotation) {
    // Includes pitches past 90 and the straight up/down poles, where only the rotation is unique.
    std::vector<Vector3> angles = {{90, 0, 0},    {-90, 0, 0},   {90, 30, 40},    {270, 10, 80}, {100, 20, 30},
                                   {180, 0, 0},   {135, 270, 45}, {89.99f, 5, 5}, {0, 180, 180}, {-179, -179, -179},
                                   {89.9999f, -221, -178}, {90.0001f, 10, 20}, {-89.999f, 100, 250}, {270.0001f, 5, 5}};
    // The steps give 10 * 9 * 9 = 810 combinations on top of the 14 picked by hand, and reach
    // pitches beyond 90 either way.
    for (float x = -180; x <= 180; x += 37)
        for (float y = -180; y <= 180; y += 41)
            for (float z = -180; z <= 180; z += 43) angles.push_back({x, y, z});
    for (const Vector3& a : angles) {
        Quaternion q = Quaternion::Euler(a);
        Vector3 e = q.EulerAngles();
        // The range is half open: a tiny negative angle that rounds up to 360 when wrapped must
        // become 0.
        for (float v : {e.x, e.y, e.z}) {
            EXPECT_GE(v, 0.0f);
            EXPECT_LT(v, 360.0f);
        }
        // Angles are not compared, since one rotation has several spellings: (100, 20, 30) is also
        // (80, 200, 210). Rebuilding the rotation avoids choosing between them.
        EXPECT_TRUE(SameRotation(Quaternion::Euler(e), q, 0.002f)) << mathtest::Str(a) << " -> " << mathtest::Str(e);
    }
}

TEST(Quaternion, LookRotationFacesForwardAndKeepsUp) {
    struct Case {
        Vector3 forward, up;
    } cases[] = {
        {kForward, kUp}, {kRight, kUp}, {kBack, kUp}, {{1, 1, 0}, kUp}, {{-3, -2, 5}, kUp},
        {{0, 0, 1}, {1, 1, 0}}, {{2, 0, 2}, {0, 1, 1}}, {kDown, kForward},
    };
    for (const auto& c : cases) {
        Quaternion q = Quaternion::LookRotation(c.forward, c.up);
        Vector3 f = c.forward.Normalized();
        // The expected axes are built here independently: right is up x forward, and the true up
        // is forward x right. The given up is only a hint and need not be perpendicular to
        // forward.
        Vector3 r = Vector3::Cross(c.up, f).Normalized();
        EXPECT_TRUE(Near(q * kForward, f)) << mathtest::Str(c.forward);
        EXPECT_TRUE(Near(q * kRight, r)) << mathtest::Str(c.forward);
        EXPECT_TRUE(Near(q * kUp, Vector3::Cross(f, r))) << mathtest::Str(c.forward);
        EXPECT_GT(Vector3::Dot(q * kUp, c.up), 0.0f);
    }
    // Without a second argument the up direction defaults to world up.
    EXPECT_TRUE(SameRotation(Quaternion::LookRotation(kBack), Quaternion::AngleAxis(180, kUp)));
    EXPECT_TRUE(SameRotation(Quaternion::LookRotation(kRight), Quaternion::Euler(0, 90, 0)));
    EXPECT_TRUE(SameRotation(Quaternion::LookRotation({0, -1, 1}), Quaternion::Euler(45, 0, 0)));
    EXPECT_TRUE(Quaternion::ExactlyEquals(Quaternion::LookRotation(Vector3::Zero()), Quaternion::Identity()));
    // Up parallel to forward: still faces forward.
    EXPECT_TRUE(Near(Quaternion::LookRotation(kUp, kUp) * kForward, kUp));
    // Forward is also parallel to the default up here. Roll is then undefined, so just the facing
    // direction is checked.
    EXPECT_TRUE(Near(Quaternion::LookRotation({0, -2, 0}) * kForward, kDown));
}

TEST(Quaternion, FromToRotationTakesOneDirectionOntoAnother) {
    struct Case {
        Vector3 from, to;
    } cases[] = {
        {kForward, kRight}, {kUp, {1, 1, 1}}, {{1, 2, 3}, {-3, 0.5f, 2}}, {kForward, kBack}, {kRight, kLeft},
        {kUp, kDown}, {{1, 1, 0}, {-1, -1, 0}}, {kForward, kForward},
    };
    for (const auto& c : cases) {
        // For opposite directions the cross product is zero and any perpendicular axis will do, so
        // the test checks where the vector lands rather than the quaternion itself.
        Quaternion q = Quaternion::FromToRotation(c.from, c.to);
        EXPECT_TRUE(Near(q * c.from.Normalized(), c.to.Normalized())) << mathtest::Str(c.from) << mathtest::Str(c.to);
        // The turn must be no larger than the angle between the two directions; a larger one would
        // mean an added twist about the target.
        EXPECT_NEAR(Quaternion::Angle(Quaternion::Identity(), q), Vector3::Angle(c.from, c.to), 0.05f);
    }
}

TEST(Quaternion, SlerpMidpointsAndClamping) {
    struct Case {
        Quaternion a, b;
        float t;
        Quaternion expect;
    } cases[] = {
        {Quaternion::Identity(), Quaternion::AngleAxis(90, kUp), 0.5f, Quaternion::AngleAxis(45, kUp)},
        {Quaternion::Identity(), Quaternion::AngleAxis(90, kUp), 0.25f, Quaternion::AngleAxis(22.5f, kUp)},
        {Quaternion::AngleAxis(-170, kUp), Quaternion::AngleAxis(170, kUp), 0.5f, Quaternion::AngleAxis(180, kUp)},
        {Quaternion::AngleAxis(10, kRight), Quaternion::AngleAxis(70, kRight), 0.5f, Quaternion::AngleAxis(40, kRight)},
        {Quaternion::Identity(), Quaternion::AngleAxis(90, kUp), 2.0f, Quaternion::AngleAxis(90, kUp)},
        {Quaternion::Identity(), Quaternion::AngleAxis(90, kUp), -1.0f, Quaternion::Identity()},
        {Quaternion::Identity(), Quaternion::AngleAxis(0.01f, kUp), 0.5f, Quaternion::AngleAxis(0.005f, kUp)},
    };
    // From -170 to 170 the short way is 20 degrees through 180, while blending the raw numbers
    // would give 0. Values of t outside 0..1 stop at the ends. The 0.01 degree case has almost no
    // arc, where dividing by its sine loses precision.
    for (const auto& c : cases) EXPECT_TRUE(SameRotation(Quaternion::Slerp(c.a, c.b, c.t), c.expect, 1e-3f)) << c.t;

    Quaternion b = Quaternion::AngleAxis(60, kUp);
    // Unclamped, t scales the angle itself: 60 * 2 = 120, and 60 * -0.5 = -30.
    EXPECT_TRUE(SameRotation(Quaternion::SlerpUnclamped(Quaternion::Identity(), b, 2.0f), Quaternion::AngleAxis(120, kUp)));
    EXPECT_TRUE(SameRotation(Quaternion::SlerpUnclamped(Quaternion::Identity(), b, -0.5f), Quaternion::AngleAxis(-30, kUp)));
    // Lerp goes the short way and stays unit length.
    Quaternion l = Quaternion::Lerp(Quaternion::AngleAxis(-170, kUp), Quaternion::AngleAxis(170, kUp), 0.5f);
    EXPECT_TRUE(SameRotation(l, Quaternion::AngleAxis(180, kUp), 0.05f));
    // Without normalising, the midpoint of these two would have a squared length of about 0.992.
    EXPECT_NEAR(Quaternion::Dot(l, l), 1.0f, 1e-5f);
}

TEST(Quaternion, InverseAngleAndEquality) {
    Quaternion q = Quaternion::Euler(30, 60, -20);
    EXPECT_EQ(q * Quaternion::Inverse(q), Quaternion::Identity());
    EXPECT_TRUE(Near(q.Inverse() * (q * Vector3{1, 2, 3}), {1, 2, 3}));
    EXPECT_TRUE(Near(Quaternion::Inverse(Quaternion{0, 0, 0, 2}) * kUp, kUp));  // not unit: still undoes it

    for (float deg : {0.0f, 1.0f, 45.0f, 90.0f, 179.0f, 180.0f})
        EXPECT_NEAR(Quaternion::Angle(Quaternion::Identity(), Quaternion::AngleAxis(deg, {1, 2, 3})), deg, 0.05f);
    // 270 one way is 90 the other, and Angle reports the smaller turn.
    EXPECT_NEAR(Quaternion::Angle(Quaternion::AngleAxis(270, kUp), Quaternion::Identity()), 90.0f, 0.01f);

    Quaternion close = Quaternion::Normalize({q.x + 1e-5f, q.y, q.z, q.w});
    // Equality allows a small tolerance, which ExactlyEquals does not, yet it must still notice
    // the one degree change below.
    EXPECT_EQ(q, close);
    EXPECT_FALSE(Quaternion::ExactlyEquals(q, close));
    EXPECT_NE(q, Quaternion::Euler(30, 61, -20));
}

TEST(Quaternion, CompositionAppliesTheRightHandSideFirst) {
    Quaternion yaw = Quaternion::AngleAxis(90, kUp), pitch = Quaternion::AngleAxis(90, kRight);
    Vector3 v{0.3f, -0.4f, 2.0f};
    EXPECT_TRUE(Near((yaw * pitch) * v, yaw * (pitch * v)));
    // Pitch takes forward to down, which yaw leaves alone. In the other order yaw takes it to
    // right, which pitch leaves alone.
    EXPECT_TRUE(Near((yaw * pitch) * kForward, kDown));
    EXPECT_TRUE(Near((pitch * yaw) * kForward, kRight));
}

TEST(Quaternion, ToAngleAxisAndRotateTowards) {
    float angle;
    Vector3 axis;
    Quaternion::AngleAxis(70, {0, -2, 0}).ToAngleAxis(angle, axis);
    // The axis comes back at unit length, keeping its direction and a positive angle, rather than
    // as -70 about up.
    EXPECT_NEAR(angle, 70, 1e-3f);
    EXPECT_TRUE(Near(axis, kDown));

    Quaternion from = Quaternion::Identity(), to = Quaternion::AngleAxis(90, kUp);
    EXPECT_TRUE(SameRotation(Quaternion::RotateTowards(from, to, 30), Quaternion::AngleAxis(30, kUp)));
    // The step limit is in degrees; 300 exceeds the 90 that remain, so the turn stops at the
    // target without overshooting.
    EXPECT_TRUE(SameRotation(Quaternion::RotateTowards(from, to, 300), to));
}
