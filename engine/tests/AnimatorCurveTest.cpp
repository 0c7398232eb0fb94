/*
 * Checks curves on their own first and then clips that bundle them. The curve tests compare
 * evaluated values with numbers worked out by hand, for interpolation, wrap modes and the upkeep
 * of sorted keys. The clip tests parse property names and JSON, then sample a clip onto a small
 * object hierarchy and read the transforms back.
 */
#include "engine/AnimationClip.h"
#include "engine/AnimationCurve.h"
#include "engine/Log.h"
#include "engine/Scene.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

struct Sample {
    float time;
    float expected;
};

// Prints the failing time, since a failure's line number is the same for all samples of a list.
void ExpectSamples(const AnimationCurve& curve, std::initializer_list<Sample> samples) {
    for (const Sample& s : samples) EXPECT_NEAR(curve.Evaluate(s.time), s.expected, 1e-5f) << "t=" << s.time;
}

// Keys read time, value, in tangent, out tangent. In the second curve t = 0.5 is s = 0.25: h10 =
// 0.140625 times dt 2 times tangent 2 gives 0.5625, and h01 = 0.15625 brings it to 0.71875.
TEST(AnimationCurve, HermiteMatchesHandComputedValues) {
    // Flat tangents: the smoothstep 3s^2 - 2s^3.
    ExpectSamples(AnimationCurve({{0, 0, 0, 0}, {1, 1, 0, 0}}),
                  {{0, 0}, {0.25f, 0.15625f}, {0.5f, 0.5f}, {0.75f, 0.84375f}, {1, 1}});
    // Out tangent 2 over a segment 2 s long: h10 * dt * m0 + h01 * v1.
    ExpectSamples(AnimationCurve({{0, 0, 0, 2}, {2, 1, 0, 0}}), {{0.5f, 0.71875f}, {1, 1.0f}, {2, 1}});
    // The segment is found by time, not by the first pair.
    ExpectSamples(AnimationCurve({{0, 0, 0, 0}, {1, 1, 0, 0}, {3, -1, 0, 0}}),
                  {{1.5f, 0.6875f}, {2, 0}, {3, -1}});
}

TEST(AnimationCurve, LinearAndStepCurves) {
    ExpectSamples(AnimationCurve::Polyline({{0, 0}, {1, 2}, {3, 0}}), {{0.5f, 1}, {1, 2}, {2, 1}, {2.5f, 0.5f}});
    // A step holds its value right up to the next key and changes exactly on it: 5 at 0.99, 7 at
    // 1.
    ExpectSamples(AnimationCurve::Steps({{0, 5}, {1, 7}}), {{0, 5}, {0.99f, 5}, {1, 7}, {4, 7}});
    ExpectSamples(AnimationCurve::Constant(0, 2, 3), {{-1, 3}, {1, 3}, {5, 3}});
    // No keys evaluate to 0; a single key holds its value on both sides.
    ExpectSamples(AnimationCurve(), {{0, 0}, {3, 0}});
    ExpectSamples(AnimationCurve({{2, 4}}), {{0, 4}, {9, 4}});
}

// The curve is 2t between 0 and 1, so each expected value is twice the wrapped time. Loop takes
// 1.25 to 0.25, PingPong runs back to 0.75, and Loop before the first key takes -0.25 to 0.75.
TEST(AnimationCurve, WrapModesOutsideTheKeys) {
    struct Case {
        WrapMode pre, post;
        float time, expected;
    } cases[] = {
        {WrapMode::ClampForever, WrapMode::ClampForever, 5, 2},
        {WrapMode::ClampForever, WrapMode::ClampForever, -1, 0},
        {WrapMode::ClampForever, WrapMode::Loop, 1.25f, 0.5f},
        {WrapMode::ClampForever, WrapMode::Loop, 3.5f, 1},
        {WrapMode::ClampForever, WrapMode::PingPong, 1.25f, 1.5f},
        {WrapMode::ClampForever, WrapMode::PingPong, 2.25f, 0.5f},
        {WrapMode::Loop, WrapMode::ClampForever, -0.25f, 1.5f},
        {WrapMode::Once, WrapMode::Once, 7, 2},
    };
    for (const Case& c : cases) {
        AnimationCurve curve = AnimationCurve::Linear(0, 0, 1, 2);
        curve.preWrapMode = c.pre;
        curve.postWrapMode = c.post;
        EXPECT_NEAR(curve.Evaluate(c.time), c.expected, 1e-5f) << "t=" << c.time;
    }
}

// AddKey returns the index the key has after sorting, or -1 when its time is taken, in which case
// the old key keeps its value.
TEST(AnimationCurve, KeysStaySortedAndUnique) {
    AnimationCurve curve;
    EXPECT_EQ(curve.AddKey(1, 1), 0);
    EXPECT_EQ(curve.AddKey(0, 0), 0);
    EXPECT_EQ(curve.AddKey(0.5f, 9), 1);
    EXPECT_EQ(curve.AddKey(0.5f, 3), -1);
    EXPECT_EQ(curve.Keys()[1].value, 9);
    // Moving onto another key's time changes nothing.
    EXPECT_EQ(curve.MoveKey(1, {1, 4}), -1);
    EXPECT_EQ(curve.Length(), 3u);
    // The key moves from 0.5 past the one at 1, so its index changes from 1 to 2 and it sets the
    // new end time.
    EXPECT_EQ(curve.MoveKey(1, {2, 4}), 2);
    EXPECT_EQ(curve.EndTime(), 2);
    AnimationCurve unsorted({{2, 2}, {0, 0}, {2, 5}});
    ASSERT_EQ(unsorted.Length(), 2u);
    // Of two keys with the same time the constructor keeps the one given first.
    EXPECT_EQ(unsorted[1].value, 2);
}

// The short and the m_ names lead to the same target. Anything else that is not empty counts as a
// custom float, and matching is case-sensitive, so a misspelt transform property is not an error
// here.
TEST(AnimationClip, PropertiesAndSerializedNames) {
    EXPECT_EQ(AnimationClip::ParseProperty("localPosition.x"), CurveTarget::PositionX);
    EXPECT_EQ(AnimationClip::ParseProperty("m_LocalRotation.w"), CurveTarget::RotationW);
    EXPECT_EQ(AnimationClip::ParseProperty("m_LocalScale.z"), CurveTarget::ScaleZ);
    EXPECT_EQ(AnimationClip::ParseProperty("blendShape.Smile"), CurveTarget::Float);
    EXPECT_EQ(AnimationClip::ParseProperty("localposition.x"), CurveTarget::Float);
    EXPECT_FALSE(AnimationClip::ParseProperty("").has_value());
}

TEST(AnimationClip, FromJsonLoopsAndSamplesOntoTheHierarchy) {
    Json json = Json::parse(R"({"name": "bob", "wrapMode": 2, "curves": [
        {"path": "", "property": "m_LocalPosition.x", "keys": [[0, 0, 0, 0], [1, 2, 0, 0]], "postWrapMode": 2},
        {"path": "Arm", "property": "localPosition.y", "interpolation": "linear", "keys": [[0, 0], [1, 4]]},
        {"path": "Arm", "property": "localRotation.y", "interpolation": "constant", "keys": [[0, 0], [1, 1]]},
        {"path": "Arm", "property": "localRotation.w", "keys": [[0, 1]]},
        {"path": "Missing", "property": "localScale.x", "keys": [[0, 3]]}]})");
    auto clip = AnimationClip::FromJson(json);
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->Name(), "bob");
    EXPECT_TRUE(clip->IsLooping());
    EXPECT_FLOAT_EQ(clip->Length(), 1.0f);
    // The curve's own wrap mode takes 1.5 to 0.5, halfway up the smoothstep from 0 to 2.
    EXPECT_NEAR(clip->FindCurve("", "m_LocalPosition.x")->curve.Evaluate(1.5f), 1.0f, 1e-5f);

    Scene scene;
    Object* root = scene.CreateObject("root");
    Object* arm = scene.CreateObject("Arm", &root->GetTransform());
    // The paths are relative to the transform passed in, with "" for that transform itself.
    // "Missing" matches no child and is passed over.
    clip->SampleAnimation(root->GetTransform(), 0.5f);
    EXPECT_NEAR(root->GetTransform().LocalPosition().x, 1.0f, 1e-5f);
    EXPECT_NEAR(arm->GetTransform().LocalPosition().y, 2.0f, 1e-5f);
    // y = 0, w = 1: the rotation stays the identity until the step at t = 1.
    EXPECT_TRUE(Quaternion::ExactlyEquals(arm->GetTransform().LocalRotation(), Quaternion::Identity()));
    // Time 1 of a looping clip shows its last frame; 1.25 wraps around.
    clip->SampleAnimation(root->GetTransform(), 1.25f);
    // 1.25 wraps to 0.25, and the linear curve from 0 to 4 gives 1.
    EXPECT_NEAR(arm->GetTransform().LocalPosition().y, 1.0f, 1e-5f);
    clip->SampleAnimation(root->GetTransform(), 1.0f);
    EXPECT_NEAR(arm->GetTransform().LocalPosition().y, 4.0f, 1e-5f);
    // (0, 1, 0, 1) normalised: 90 degrees about y.
    Quaternion q = arm->GetTransform().LocalRotation();
    EXPECT_NEAR(q.y, std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(q.w, std::sqrt(0.5f), 1e-5f);
}

// One fault refuses the whole clip: an unsupported wrap mode, a key with a time but no value, or
// an unknown interpolation.
TEST(AnimationClip, FromJsonRejectsBadInput) {
    LogCapture log;
    EXPECT_FALSE(AnimationClip::FromJson(Json::parse(R"({"name": "x", "wrapMode": 3})")));
    EXPECT_FALSE(AnimationClip::FromJson(Json::parse(R"({"name": "x", "curves": [{"property": "a", "keys": [[0]]}]})")));
    EXPECT_FALSE(AnimationClip::FromJson(
        Json::parse(R"({"name": "x", "curves": [{"property": "a", "interpolation": "cubic", "keys": [[0, 1]]}]})")));
    EXPECT_TRUE(log.Contains("Animation clip \"x\" is invalid"));
}

} // namespace
