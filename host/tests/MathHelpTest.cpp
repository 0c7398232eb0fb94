/*
 * Pins the results of the MathHelp functions and the MoodState bands, mostly by running tables of
 * inputs and expected values through one function per test. Many rows fix edge behaviour such as
 * rounding of halves, ties, NaN and zero vectors. Tests that need transforms or colliders build a
 * local engine::Scene. The raycast hook set through MathHelp::SetRaycast outlives a test, so a
 * test that installs one must clear it again.
 */
#include "host/helpers/MathHelp.h"
#include "host/events/MoodState.h"

#include "engine/Collider.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using engine::Quaternion;
using engine::Vector3;
using qv::MathHelp;

namespace {

void ExpectNear(const Vector3& a, const Vector3& b, float tolerance = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

} // namespace

TEST(MathHelp, TimeConversion) {
    // Halves of a millisecond go to the even neighbour: 0.0015 s is 1.5 ms and gives 2, 0.0025 s
    // is 2.5 ms and also gives 2.
    struct Case {
        float seconds;
        int32_t ms;
    } cases[] = {{1.5f, 1500}, {0.5f, 500}, {0.0f, 0}, {-1.5f, -1500}, {0.0005f, 0},
                 {0.0015f, 2}, {0.0025f, 2}, {0.0035f, 4}, {1.2344f, 1234}, {kNaN, 0}};
    for (auto& c : cases) EXPECT_EQ(MathHelp::ConvertTimeToMS(c.seconds), c.ms) << c.seconds;
    EXPECT_EQ(MathHelp::ConvertTimeToMS(1e10f), std::numeric_limits<int32_t>::max());
    EXPECT_FLOAT_EQ(MathHelp::ConvertTimeFromMS(1500), 1.5f);
    EXPECT_FLOAT_EQ(MathHelp::ConvertTimeFromMS(-250), -0.25f);
    EXPECT_EQ(MathHelp::ConvertTimeFromMS(1), 1.0f / 1000.0f);
}

TEST(MathHelp, FloatNearlyEqual) {
    // A zero operand takes a far stricter branch: 0 against 0.0000001 fails even at epsilon 0.5,
    // while 1 against 1.001 passes at 0.01. Identical numbers pass whatever the epsilon, but NaN
    // fails even against itself.
    struct Case {
        float a, b;
        double epsilon;
        bool equal;
    } cases[] = {
        {0.0f, 0.0000001f, 0.01, false}, {0.0000001f, 0.0f, 0.5, false}, {1.0f, 1.001f, 0.01, true},
        {0.0f, 0.0f, 0.0, true},         {0.0f, 0.0f, 1e-9, true},       {0.0f, 0.0f, -1.0, true},
        {1.0f, 1.1f, 0.01, false},       {-1.0f, -1.001f, 0.01, true},   {-1.0f, 1.0f, 0.5, false},
        {5.0f, 5.0f, 0.0, true},         {1.0f, 1.001f, 0.0, false},     {kNaN, kNaN, 1.0, false},
        {kNaN, 1.0f, 1.0, false},        {0.0f, kNaN, 1.0, false},
        // A negative epsilon makes the zero branch generous; kept as it is.
        {0.0f, 1.0f, -1.0, true},
    };
    for (auto& c : cases) {
        EXPECT_EQ(MathHelp::FloatNearlyEqual(c.a, c.b, c.epsilon), c.equal) << c.a << " " << c.b << " " << c.epsilon;
    }
}

TEST(MathHelp, VectorComparisons) {
    // Vector3Equals is true when the vectors differ.
    EXPECT_FALSE(MathHelp::Vector3Equals({1, 2, 3}, {1, 2, 3}, 0.001f));
    EXPECT_TRUE(MathHelp::Vector3Equals({0, 0, 0}, {1, 0, 0}, 0.001f));
    // The tolerance is held against the squared distance, so vectors 0.01 apart count as equal at
    // 0.001.
    EXPECT_FALSE(MathHelp::Vector3Equals({0, 0, 0}, {0.01f, 0, 0}, 0.001f)); // 0.0001 is within
    EXPECT_FALSE(MathHelp::Vector3Equals({0, 0, 0}, {1, 0, 0}, 1.0f));       // not above

    EXPECT_TRUE(MathHelp::Vector3NearlyEqual({1, 2, 3}, {1.001f, 2.001f, 3.001f}, 0.01f));
    EXPECT_FALSE(MathHelp::Vector3NearlyEqual({1, 2, 3}, {1.001f, 2.5f, 3.001f}, 0.01f));
    EXPECT_FALSE(MathHelp::Vector3NearlyEqual({0, 2, 3}, {0.0001f, 2, 3}, 0.01f));
    EXPECT_TRUE(MathHelp::Vector3NearlyEqual({0, 0, 0}, {0, 0, 0}, 0.01f));
}

TEST(MathHelp, RemapHalfAngleReflect) {
    EXPECT_FLOAT_EQ(MathHelp::RemapRange(5, 0, 10, 0, 100), 50);
    EXPECT_FLOAT_EQ(MathHelp::RemapRange(20, 0, 10, 0, 100), 200); // no clamping
    EXPECT_FLOAT_EQ(MathHelp::RemapRange(0.5f, 0, 1, 10, 0), 5);
    ExpectNear(MathHelp::HalfAngle({1, 0, 0}, {0, 1, 0}, true), {0.70710678f, 0.70710678f, 0});
    ExpectNear(MathHelp::HalfAngle({1, 0, 0}, {0, 1, 0}, false), {1, 1, 0});
    // Opposite vectors sum to zero, which has no direction; the result must be the zero vector,
    // not NaN.
    ExpectNear(MathHelp::HalfAngle({1, 0, 0}, {-1, 0, 0}, true), {0, 0, 0});
    // The second vector is mirrored about the first, then normalized: 2 * 1 * (0, 1, 0) - (1, 1,
    // 0) is (-1, 1, 0).
    ExpectNear(MathHelp::ReflectVector3({0, 1, 0}, {1, 1, 0}), Vector3{-1, 1, 0}.Normalized());
    ExpectNear(MathHelp::ReflectVector3({0, 1, 0}, {0, 0, 0}), {0, 0, 0});
}

TEST(MathHelp, DoVectorSorting) {
    // Returns one vector, the one with the largest component sum, provided that sum is above 0. In
    // the fifth row the sums are 0.5, 1 and 0.6, so (-3, 2, 2) wins; in the last, two sums of 2
    // tie.
    struct Case {
        std::vector<Vector3> input;
        Vector3 result;
    } cases[] = {
        {{{1, 0, 0}, {0, 1, 0}}, {1, 0, 0}},           // a tie: the earliest wins
        {{{-1, 0, 0}}, {0, 0, 0}},                      // nothing above 0
        {{}, {0, 0, 0}},
        {{{0, 0, 0}, {1, -1, 0}}, {0, 0, 0}},           // a sum of exactly 0 does not qualify
        {{{0.5f, 0, 0}, {-3, 2, 2}, {0.2f, 0.2f, 0.2f}}, {-3, 2, 2}},  // the sum counts, not the parts
        {{{-5, 0, 0}, {0, 0, 2}, {1, 1, 0}}, {0, 0, 2}},
    };
    for (auto& c : cases) ExpectNear(MathHelp::DoVectorSorting(c.input), c.result);
}

TEST(MathHelp, FieldOfViewIgnoresTheFocalLength) {
    EXPECT_NEAR(MathHelp::CalculateFieldOfView(0.712f, 50), 20.19f, 0.01f);
    EXPECT_FLOAT_EQ(MathHelp::CalculateFieldOfView(0.712f, 50), MathHelp::CalculateFieldOfView(0.712f, 5));
    struct Case {
        float h, f;
    } cases[] = {{0.712f, 50}, {1.2f, 20}, {1.6f, 10}, {0.9f, 100}};
    for (auto& c : cases) {
        // The divisor is 4 for every focal length: 2 * atan(0.712 / 4) is about 0.352 rad, or
        // 20.19 degrees.
        double expected = 2.0 * std::atan(c.h / 4.0) * 180.0 / 3.14159265358979;
        EXPECT_NEAR(MathHelp::CalculateFieldOfView(c.h, c.f), expected, 1e-3) << c.h;
        // Makes sure each row can tell the two formulas apart; with f near 2 they would agree and
        // the row would prove nothing.
        EXPECT_GT(std::fabs(expected - 2.0 * std::atan(c.h / (2.0 * c.f)) * 180.0 / 3.14159265358979), 0.1);
    }
}

TEST(MathHelp, ActorPolarAngle) {
    engine::Scene scene;
    auto* actor = &scene.CreateObject("actor")->GetTransform();
    // The actor stands off the origin, so only the offset gives the right angle: (0, 0, 2) is (-1,
    // 0, 1) away, 45 degrees left of +z.
    actor->SetPosition({1, 0, 1});
    // With normalize and a clamp, the angle is limited first and then divided: 45 is cut to 30,
    // and 30 / 30 is 1. A clamp without normalize changes nothing.
    struct Case {
        Vector3 position;
        bool normalize;
        std::optional<std::pair<float, float>> clamp;
        float angle;
    } cases[] = {
        {{2, 0, 2}, false, std::nullopt, 45},     // to the right is positive
        {{0, 0, 2}, false, std::nullopt, -45},
        {{1, 0, 0}, false, std::nullopt, 180},
        {{1, 0, 1}, false, std::nullopt, 0},      // at the actor
        {{2, 0, 2}, true, std::pair{-30.0f, 30.0f}, 1},
        {{0, 0, 2}, true, std::pair{-90.0f, 90.0f}, -0.5f},
        {{2, 0, 2}, true, std::nullopt, 45},      // no clamp: no normalizing
        {{2, 0, 2}, false, std::pair{-30.0f, 30.0f}, 45},
    };
    for (auto& c : cases) {
        EXPECT_NEAR(MathHelp::CalculateActorPolarAngle(actor, c.position, c.normalize, c.clamp), c.angle, 1e-3)
            << c.position.x << "," << c.position.z;
    }
    EXPECT_EQ(MathHelp::CalculateActorPolarAngle(nullptr, {1, 0, 0}, false), 0.0f);
    // With forward along +x, right is -z, so the target at offset (1, 0, -1) reads +45.
    actor->SetRotation(Quaternion::Euler(0, 90, 0)); // now facing +x
    EXPECT_NEAR(MathHelp::CalculateActorPolarAngle(actor, {2, 0, 0}, false), 45, 1e-3);
    EXPECT_NEAR(MathHelp::CalculateActorPolarAngle(actor, {2, 0, 2}, false), -45, 1e-3);
}

TEST(MathHelp, VerticalDirectionIsTheSineOfTheRaisedElevation) {
    // Positive above, negative below, the same whichever way the target lies around the start.
    for (Vector3 flat : {Vector3{0, 0, 1}, Vector3{1, 0, 0}, Vector3{-0.6f, 0, -0.8f}}) {
        for (float elevation : {-60.0f, -20.0f, 0.0f, 30.0f, 75.0f}) {
            float rad = elevation * 3.14159265f / 180.0f;
            Vector3 start{2, 1, -3};
            Vector3 stop = start + flat * (10 * std::cos(rad)) + Vector3{0, 10 * std::sin(rad), 0};
            // The target is lifted by 0.02 before normalizing. At elevation 0 that gives about
            // 0.002, 20 times the tolerance, so leaving out the lift would fail.
            Vector3 raised = (stop - start + Vector3{0, 0.02f, 0}).Normalized();
            EXPECT_NEAR(MathHelp::FindVerticalDirection(start, stop), raised.y, 1e-4) << elevation;
        }
    }
    EXPECT_GT(MathHelp::FindVerticalDirection({0, 0, 0}, {0, 5, 1}), 0.9f);
    EXPECT_LT(MathHelp::FindVerticalDirection({0, 0, 0}, {0, -5, 1}), -0.9f);
}

TEST(MathHelp, RayIntersectUsesTheInstalledRaycast) {
    EXPECT_FALSE(MathHelp::RayIntersect({0, 0, 0}, {0, 0, 10})) << "no scene, nothing to hit";
    engine::Ray seen;
    float seenDistance = 0;
    // Records the ray and reports a hit halfway. It captures locals of this test by reference, so
    // it must not stay installed after the test ends.
    MathHelp::SetRaycast([&](const engine::Ray& ray, float distance) -> std::optional<Vector3> {
        seen = ray;
        seenDistance = distance;
        return ray.GetPoint(distance / 2);
    });
    auto hit = MathHelp::RayIntersect({1, 0, 0}, {1, 0, 4});
    ASSERT_TRUE(hit);
    ExpectNear(*hit, {1, 0, 2});
    ExpectNear(seen.origin, {1, 0, 0});
    ExpectNear(seen.direction, {0, 0, 1});
    EXPECT_FLOAT_EQ(seenDistance, 4);

    // A throwing raycast must end as an empty result and one logged error, not as an exception in
    // the caller.
    MathHelp::SetRaycast([](const engine::Ray&, float) -> std::optional<Vector3> { throw std::runtime_error("no world"); });
    engine::LogCapture cap;
    EXPECT_FALSE(MathHelp::RayIntersect({0, 0, 0}, {0, 0, 1}));
    ASSERT_EQ(cap.Texts(engine::LogLevel::Error).size(), 1u);
    EXPECT_EQ(cap.Texts(engine::LogLevel::Error)[0].rfind("[MathHelp] no world OS: ", 0), 0u);
    // Brings back the default for later tests; with the throwing raycast still installed, the
    // collider test below would find no hit.
    MathHelp::SetRaycast(nullptr);
}

TEST(MathHelp, RayIntersectHitsTheSceneColliders) {
    engine::Scene scene;
    engine::Object* wall = scene.CreateObject("Wall");
    wall->GetTransform().SetPosition({0, 0, 5});
    wall->AddComponent<engine::BoxCollider>()->SetSize({4, 4, 1});
    auto hit = MathHelp::RayIntersect({0, 0, 0}, {0, 0, 10});
    ASSERT_TRUE(hit);
    // The wall is centred at z = 5 and 1 deep, so its near face is at 4.5. It reaches 2 to each
    // side, so a ray at x = 3 misses.
    ExpectNear(*hit, {0, 0, 4.5f});
    EXPECT_FALSE(MathHelp::RayIntersect({0, 0, 0}, {0, 0, 4})) << "the wall is beyond the end";
    EXPECT_FALSE(MathHelp::RayIntersect({3, 0, 0}, {3, 0, 10})) << "beside the wall";
}

TEST(MathHelp, AngleAxisToQuaternionEachBranch) {
    // q and -q are the same rotation, hence the absolute dot product.
    auto same = [](const Quaternion& a, const Quaternion& b) {
        return std::fabs(std::fabs(Quaternion::Dot(a, b)) - 1.0f) < 1e-5f;
    };
    // The formula is chosen by the trace, then by the largest diagonal element. A half turn about
    // x has the diagonal (1, -1, -1) and trace -1, which leads to the m00 branch. The 170 degree
    // case also has a negative trace, but its components are all nonzero, so mixed terms are
    // checked too.
    Quaternion rotations[] = {
        Quaternion::Identity(),                         // trace > 0
        Quaternion::Euler(30, 40, 50),
        Quaternion::AngleAxis(180, {1, 0, 0}),          // m00 largest
        Quaternion::AngleAxis(180, {0, 1, 0}),          // m11 largest
        Quaternion::AngleAxis(180, {0, 0, 1}),          // m22 largest
        Quaternion::AngleAxis(170, Vector3{1, 2, 3}.Normalized()),
    };
    for (auto& q : rotations) {
        Quaternion r = MathHelp::AngleAxisToQuaternion(engine::Matrix4x4::Rotate(q));
        EXPECT_TRUE(same(r, q)) << q.x << " " << q.y << " " << q.z << " " << q.w;
    }
    // Equal diagonal elements fall through to the later branch; nothing is normalized.
    engine::Matrix4x4 m = engine::Matrix4x4::Identity();
    // The diagonal (0, 0, -1) has trace -1 and m00 ties with m11, so the m11 branch gives y =
    // sqrt(1 + 0 - 0 + 1) / 2.
    m.m(0, 0) = 0;
    m.m(1, 1) = 0;
    m.m(2, 2) = -1;
    Quaternion r = MathHelp::AngleAxisToQuaternion(m);
    EXPECT_NEAR(r.x, 0, 1e-6);
    EXPECT_NEAR(r.y, std::sqrt(2.0f) / 2, 1e-6);
    EXPECT_NEAR(r.z, 0, 1e-6);
    EXPECT_NEAR(r.w, 0, 1e-6);
    engine::Matrix4x4 scaled = engine::Matrix4x4::Scale({2, 2, 2});
    // The 3x3 trace is 6, so w is sqrt(1 + 6) / 2, about 1.32, which a unit quaternion could never
    // have.
    EXPECT_NEAR(MathHelp::AngleAxisToQuaternion(scaled).w, std::sqrt(7.0f) / 2, 1e-5);
}

TEST(MathHelp, SmallVectorHelpers) {
    // Ties go to the even digit: 2.5 becomes 2, 3.5 becomes 4. 1.005f lies just below 1.005, so it
    // is no tie and becomes 1.0.
    struct Case {
        Vector3 in;
        int digits;
        Vector3 out;
    } cases[] = {
        {{1.005f, 2.5f, -0.125f}, 2, {1.0f, 2.5f, -0.12f}},
        {{2.5f, 3.5f, -2.5f}, 0, {2, 4, -2}},
        {{0.123456f, 1e20f, 0}, 3, {0.123f, 1e20f, 0}},
    };
    for (auto& c : cases) ExpectNear(MathHelp::RoundOfVector3(c.in, c.digits), c.out, 1e-6f);
    EXPECT_THROW(MathHelp::RoundOfVector3({}, 16), std::out_of_range);

    std::vector<Vector3> vs = {{1, 2, 3}, {3, 2, 1}};
    ExpectNear(MathHelp::AverageVector3(vs), {2, 2, 2});
    auto moved = MathHelp::IncrementArrayChannel(vs, {0, 1, 0}, 0.5f);
    ASSERT_EQ(moved.size(), 2u);
    ExpectNear(moved[0], {1, 2.5f, 3});
    ExpectNear(moved[1], {3, 2.5f, 1});
    // The shifted vectors come back in a new array; the input must stay as it was.
    ExpectNear(vs[0], {1, 2, 3});

    EXPECT_FALSE(MathHelp::IsQuaternionNone(Quaternion::Identity()));
    for (int i = 0; i < 4; ++i) {
        Quaternion q = Quaternion::Identity();
        q[i] = kNaN;
        EXPECT_TRUE(MathHelp::IsQuaternionNone(q)) << i;
    }
}

TEST(MathHelp, HorizontalDirection) {
    engine::Scene scene;
    auto& start = scene.CreateObject("start")->GetTransform();
    auto& stop = scene.CreateObject("stop")->GetTransform();
    struct Case {
        Vector3 stop;
        float result;
    } cases[] = {{{1, 0, 0}, 1}, {{-1, 0, 0}, -1}, {{0, 0, 5}, 0}, {{1, 0, 1}, 0.70710678f}};
    // start stays at the origin facing +z, so the result is the sideways part of the unit
    // direction to stop: (1, 0, 1) gives sin 45.
    for (auto& c : cases) {
        stop.SetPosition(c.stop);
        EXPECT_NEAR(MathHelp::FindHorizontalDirection(start, stop), c.result, 1e-5) << c.stop.x << "," << c.stop.z;
    }
}

TEST(MoodState, Bands) {
    struct Case {
        float intensity;
        qv::MoodIntensity mood;
    } cases[] = {{0.0f, qv::MoodIntensity::LowIntensity},     {0.39f, qv::MoodIntensity::LowIntensity},
                 {0.4f, qv::MoodIntensity::MediumIntensity},  {0.6f, qv::MoodIntensity::MediumIntensity},
                 {0.61f, qv::MoodIntensity::HighIntensity},   {1.0f, qv::MoodIntensity::HighIntensity}};
    // Both edges belong to the medium band: 0.4 and 0.6 are medium, 0.39 is low and 0.61 high.
    for (auto& c : cases) {
        qv::MoodState m(c.intensity);
        EXPECT_EQ(m.CurrentMood, c.mood) << c.intensity;
        EXPECT_EQ(m.AverageIntensity, c.intensity);
    }
}
