/*
 * Drives an Animator through one JSON controller with four layers and reads the outcome from bone
 * positions, a float property and the state info. Most tests share a fixture that sets manual
 * update mode, so time moves just when a test calls Update; the loop tests step whole frames
 * instead. Play and CrossFade only record a request that the next Update carries out, which is why
 * Update(0) so often follows them: it applies the request without advancing time. The clips hold
 * distinct values of Hips.x, so a single number shows both the state playing and the blend.
 */
#include "engine/Animator.h"
#include "engine/FrameStepper.h"
#include "engine/Log.h"
#include "engine/Loop.h"
#include "engine/Scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace engine;

namespace {

// Hips.x tells which clip plays and where: "zero" holds 0, "ten" 10, "minus" -10, "ramp" runs
// 0 -> 1 over 1 s, "wave" 10 -> 11 over 2 s and loops.
constexpr const char* kController = R"({
  "name": "test",
  "parameters": [{"name": "go", "type": "bool"}, {"name": "jump", "type": "trigger"},
                 {"name": "blend", "type": "float"}, {"name": "count", "type": "int", "default": 3},
                 {"name": "pace", "type": "float", "default": 1}],
  "clips": [
    {"name": "zero", "length": 2, "curves": [{"path": "Hips", "property": "localPosition.x", "keys": [[0, 0]]}]},
    {"name": "ten", "length": 1, "curves": [{"path": "Hips", "property": "localPosition.x", "keys": [[0, 10]]}]},
    {"name": "minus", "length": 1, "curves": [{"path": "Hips", "property": "localPosition.x", "keys": [[0, -10]]}]},
    {"name": "ramp", "curves": [{"path": "Hips", "property": "localPosition.x", "interpolation": "linear",
                                 "keys": [[0, 0], [1, 1]]}]},
    {"name": "wave", "loop": true, "curves": [{"path": "Hips", "property": "localPosition.x", "interpolation": "linear",
                                               "keys": [[0, 10], [2, 11]]}]},
    {"name": "upper", "length": 1, "curves": [{"path": "Hips/Spine", "property": "localPosition.y", "keys": [[0, 5]]},
                                              {"path": "Hips", "property": "localPosition.x", "keys": [[0, 100]]}]},
    {"name": "add", "curves": [{"path": "Hips", "property": "localPosition.x", "interpolation": "linear",
                                "keys": [[0, 0], [1, 3]]},
                               {"path": "Hips", "property": "localRotation.y", "interpolation": "linear",
                                "keys": [[0, 0], [1, 0.70710678]]},
                               {"path": "Hips", "property": "localRotation.w", "interpolation": "linear",
                                "keys": [[0, 1], [1, 0.70710678]]}]},
    {"name": "smile", "curves": [{"path": "Hips/Spine/Head", "property": "blendShape.Smile", "interpolation": "linear",
                                  "keys": [[0, 0], [1, 100]]}]}
  ],
  "layers": [
    {"name": "Base", "defaultState": "Zero", "states": [
      {"name": "Zero", "clip": "zero", "transitions": [
        {"to": "Ten", "conditions": [{"parameter": "jump", "mode": "if"}], "duration": 0}]},
      {"name": "Ten", "clip": "ten", "transitions": [
        {"to": "Zero", "conditions": [{"parameter": "jump", "mode": "if"}], "duration": 0}]},
      {"name": "Minus", "clip": "minus"},
      {"name": "Ramp", "clip": "ramp", "transitions": [
        {"to": "Wave", "hasExitTime": true, "exitTime": 0.75, "duration": 0.2}]},
      {"name": "Wave", "clip": "wave", "speedParameter": "pace", "transitions": [
        {"to": "Ten", "hasExitTime": true, "exitTime": 0.5, "duration": 0,
         "conditions": [{"parameter": "go", "mode": "if"}]}]},
      {"name": "Counted", "clip": "zero", "transitions": [
        {"to": "Ten", "duration": 0, "conditions": [{"parameter": "count", "mode": "greater", "threshold": 4}]}]},
      {"name": "Blend", "blendParameter": "blend", "children": [{"clip": "ten", "threshold": 1}, {"clip": "zero", "threshold": 0}]},
      {"name": "Empty"}
    ]},
    {"name": "Upper", "weight": 0, "mask": ["Hips/Spine"], "states": [{"name": "Empty"}, {"name": "Upper", "clip": "upper"}]},
    {"name": "Extra", "weight": 0, "blending": "additive", "states": [{"name": "Empty"}, {"name": "Add", "clip": "add"}]},
    {"name": "Face", "weight": 1, "states": [{"name": "Empty"}, {"name": "Smile", "clip": "smile"}]}
  ]
})";

// A component with one animatable float. The lookup returns handle 0 for its property and -1 for
// other names, and the getter and setter ignore the handle because there is no second one.
class FaceShapes : public Component, public AnimatedFloatTarget {
public:
    float smile = 0.0f;
    int FindAnimatedFloat(std::string_view property) const override { return property == "blendShape.Smile" ? 0 : -1; }
    float GetAnimatedFloat(int) const override { return smile; }
    void SetAnimatedFloat(int, float value) override { smile = value; }
};

// Builds Rig > Hips > Spine > Head > eye_L with the animator on Rig. Clip paths start below the
// animator's object, which is why they begin with "Hips" and not "Rig".
class AnimatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        controller = AnimatorController::FromJson(Json::parse(kController));
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can use the
        // pointers below without checking them.
        ASSERT_TRUE(controller);
        root = scene.CreateObject("Rig");
        hips = &scene.CreateObject("Hips", &root->GetTransform())->GetTransform();
        spine = &scene.CreateObject("Spine", hips)->GetTransform();
        Object* head = scene.CreateObject("Head", spine);
        face = head->AddComponent<FaceShapes>();
        scene.CreateObject("eye_L", &head->GetTransform());
        // Set before the controller is given, so y = 1 is the rest value that the layer tests
        // blend from.
        spine->SetLocalPosition({0, 1, 0});
        animator = root->AddComponent<Animator>();
        animator->SetController(controller);
        // Without this the animator would also follow the frames of a loop; here the tests own the
        // clock.
        animator->SetUpdateMode(AnimatorUpdateMode::Manual);
    }

    float X() const { return hips->LocalPosition().x; }
    std::string_view Current(int layer = 0) const { return animator->GetCurrentAnimatorStateInfo(layer).name; }
    float Time(int layer = 0) const { return animator->GetCurrentAnimatorStateInfo(layer).normalizedTime; }
    // Splits a span of time into equal updates, so that a test covers accumulated time and not one
    // big jump.
    void Steps(int n, float dt) {
        for (int i = 0; i < n; ++i) animator->Update(dt);
    }

    Scene scene;
    std::shared_ptr<AnimatorController> controller;
    // The scene owns these objects. The tests that destroy the spine leave spine and face dangling
    // and must not touch them afterwards.
    Object* root = nullptr;
    Transform* hips = nullptr;
    Transform* spine = nullptr;
    FaceShapes* face = nullptr;
    Animator* animator = nullptr;
};

// 0.25 is normalised: half a second into the 2 s wave, which rises from 10 to 11, so x is 10.25.
// State names match alone or with their layer in front, but not with another layer's name.
TEST_F(AnimatorTest, PlayTakesEffectOnTheNextUpdateAtTheGivenTime) {
    EXPECT_EQ(Current(), "Zero");
    animator->Play("Wave", 0, 0.25f);
    EXPECT_EQ(Current(), "Zero");
    animator->Update(0);
    AnimatorStateInfo info = animator->GetCurrentAnimatorStateInfo(0);
    EXPECT_TRUE(info.IsName("Wave"));
    EXPECT_TRUE(info.IsName("Base.Wave"));
    EXPECT_FALSE(info.IsName("Upper.Wave"));
    EXPECT_EQ(info.shortNameHash, Animator::StringToHash("Wave"));
    EXPECT_FLOAT_EQ(info.length, 2.0f);
    EXPECT_TRUE(info.loop);
    EXPECT_FLOAT_EQ(info.normalizedTime, 0.25f);
    EXPECT_NEAR(X(), 10.25f, 1e-5f);
    // In fixed time and by hash on any layer.
    animator->PlayInFixedTime(Animator::StringToHash("Wave"), -1, 1.5f);
    animator->Update(0);
    EXPECT_FLOAT_EQ(Time(), 0.75f);
    EXPECT_NEAR(X(), 10.75f, 1e-5f);
}

// Normalised time is seconds over clip length and is not wrapped or clamped. The wave after 3 s
// reads 1.5 and shows its middle again; "Minus" reads 2.5 while its value stays on the last key.
TEST_F(AnimatorTest, NormalisedTimeRunsOnLoopingAndHeldClips) {
    struct Case {
        const char* state;
        float seconds, normalized, x;
    } cases[] = {
        {"Wave", 1.0f, 0.5f, 10.5f},
        {"Wave", 3.0f, 1.5f, 10.5f},   // looped once
        {"Ramp", 0.5f, 0.5f, 0.5f},
        {"Minus", 2.5f, 2.5f, -10.0f},
    };
    for (const Case& c : cases) {
        animator->Play(c.state, 0, 0.0f);
        animator->Update(0);
        Steps(10, c.seconds / 10);
        EXPECT_EQ(Current(), c.state);
        EXPECT_NEAR(Time(), c.normalized, 1e-4f) << c.state;
        EXPECT_NEAR(X(), c.x, 1e-4f) << c.state;
    }
    // The speed of the animator and a speed parameter both scale time.
    animator->Play("Wave", 0, 0.0f);
    animator->SetSpeed(2.0f);
    animator->SetFloat("pace", 0.5f);
    // One second times speed 2 times pace 0.5 is one second of the 2 s wave, hence 0.5. The
    // speedMultiplier below reports the parameter's share alone.
    animator->Update(1.0f);
    EXPECT_NEAR(Time(), 0.5f, 1e-5f);
    EXPECT_FLOAT_EQ(animator->GetCurrentAnimatorStateInfo(0).speedMultiplier, 0.5f);
}

// Leaving out the time means "keep going if it is already playing", so the state stays at 0.5; an
// explicit 0 restarts it.
TEST_F(AnimatorTest, PlayWithoutATimeKeepsTheRunningStateGoing) {
    animator->Play("Wave", 0, 0.0f);
    Steps(2, 0.5f);
    animator->Play("Wave");
    animator->Update(0);
    EXPECT_NEAR(Time(), 0.5f, 1e-5f);
    animator->Play("Wave", 0, 0.0f);
    animator->Update(0);
    EXPECT_NEAR(Time(), 0.0f, 1e-5f);
}

// A missing state and a layer out of range are reported in the same way, and neither disturbs the
// state that is playing.
TEST_F(AnimatorTest, UnknownStatesAreLoggedAndIgnored) {
    LogCapture log;
    animator->Play("Nowhere", 0, 0.0f);
    animator->CrossFade("Ten", 0.1f, 7);
    animator->Update(0);
    EXPECT_EQ(Current(), "Zero");
    EXPECT_TRUE(log.Contains("state \"Nowhere\" not found on layer 0"));
    EXPECT_TRUE(log.Contains("state \"Ten\" not found on layer 7"));
    EXPECT_FALSE(animator->HasState(0, Animator::StringToHash("Nowhere")));
    EXPECT_TRUE(animator->HasState(1, Animator::StringToHash("Upper")));
}

TEST(AnimatorLoop, CrossFadeWeightsFollowTheFrames) {
    auto controller = AnimatorController::FromJson(Json::parse(kController));
    ASSERT_TRUE(controller);
    Scene scene;
    Loop loop(scene);
    FrameStepper stepper(loop, 1.0f / 30.0f);
    Object* root = scene.CreateObject("Rig");
    Transform& hips = scene.CreateObject("Hips", &root->GetTransform())->GetTransform();
    auto* animator = root->AddComponent<Animator>();
    animator->SetController(controller);
    stepper.Step(1);
    EXPECT_EQ(hips.LocalPosition().x, 0.0f);

    // A quarter of "Zero"'s 2 s: a half-second fade, 15 frames.
    animator->CrossFade("Ten", 0.25f, 0);
    // The request waits for the next frame, so no transition is visible yet.
    EXPECT_FALSE(animator->IsInTransition(0));
    for (int frame = 1; frame <= 14; ++frame) {
        stepper.Step(1);
        ASSERT_TRUE(animator->IsInTransition(0)) << frame;
        EXPECT_TRUE(animator->GetNextAnimatorStateInfo(0).IsName("Ten"));
        EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Zero"));
        // Frame n has covered n/30 s of the 0.5 s fade, which is n/15, and x goes from 0 to 10 in
        // the same proportion.
        EXPECT_NEAR(animator->GetAnimatorTransitionInfo(0).normalizedTime, frame / 15.0f, 1e-4f);
        EXPECT_NEAR(hips.LocalPosition().x, 10.0f * frame / 15.0f, 1e-3f) << frame;
    }
    // The fifteenth frame ends the fade and the sixteenth plays "Ten" on its own.
    stepper.Step(2);
    EXPECT_FALSE(animator->IsInTransition(0));
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Ten"));
    // Outside a transition the next state is an empty info with hash 0.
    EXPECT_EQ(animator->GetNextAnimatorStateInfo(0).shortNameHash, 0);
    EXPECT_NEAR(hips.LocalPosition().x, 10.0f, 1e-5f);
}

// A second fade starts from the blended pose on screen, not from either of the two states, so
// there is no jump when a fade is cut short.
TEST_F(AnimatorTest, InterruptedCrossFadeStartsFromThePoseShown) {
    animator->CrossFadeInFixedTime("Ten", 0.5f, 0);
    animator->Update(0);
    animator->Update(0.25f);
    EXPECT_NEAR(X(), 5.0f, 1e-4f);
    animator->CrossFadeInFixedTime("Minus", 0.5f, 0);
    // This update both starts the new fade and advances it: 0.1 of 0.5 s is a fifth, and 5 + 0.2 *
    // (-15) = 2.
    animator->Update(0.1f);
    // From 5 toward -10, a fifth of the way.
    EXPECT_NEAR(X(), 2.0f, 1e-4f);
    EXPECT_TRUE(animator->GetNextAnimatorStateInfo(0).IsName("Minus"));
    animator->Update(0.4f);
    EXPECT_NEAR(X(), -10.0f, 1e-4f);
    EXPECT_FALSE(animator->IsInTransition(0));
}

// Time past the exit point is not lost. It counts toward the fade and toward the next state, so
// the result does not depend on where the frame boundaries fall.
TEST_F(AnimatorTest, ExitTimeTransitionCarriesTheOvershoot) {
    animator->Play("Ramp", 0, 0.0f);
    animator->Update(0);
    Steps(7, 0.1f);
    EXPECT_FALSE(animator->IsInTransition(0));
    animator->Update(0.1f);  // 0.8 passes the exit time 0.75 by 0.05 s
    ASSERT_TRUE(animator->IsInTransition(0));
    // 0.05 s of the 0.2 s fade is a quarter, and the same 0.05 s is 0.025 of the 2 s wave.
    EXPECT_NEAR(animator->GetAnimatorTransitionInfo(0).normalizedTime, 0.25f, 1e-4f);
    EXPECT_NEAR(animator->GetNextAnimatorStateInfo(0).normalizedTime, 0.05f / 2.0f, 1e-4f);
    // The ramp at 0.8 blended a quarter toward the wave at 10.025.
    EXPECT_NEAR(X(), 0.8f + (10.025f - 0.8f) * 0.25f, 1e-3f);
    animator->Update(0.15f);
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Wave"));
    // The whole fade of 0.2 s has by now been played on the wave, a tenth of its length.
    EXPECT_NEAR(Time(), 0.1f, 1e-4f);
}

// An exit time below 1 comes round in every loop: 0.5, 1.5 and so on. The conditions are tested
// when the point is crossed, so setting "go" at 0.7 has no effect until 1.5.
TEST_F(AnimatorTest, ExitTimeBelowOneWaitsForTheNextLoopWhenConditionsFail) {
    animator->Play("Wave", 0, 0.0f);
    animator->Update(0);
    animator->Update(1.4f);  // normalised 0.7: past the exit point, but "go" is false
    animator->SetBool("go", true);
    animator->Update(1.0f);  // 1.2: no exit point crossed
    EXPECT_EQ(Current(), "Wave");
    animator->Update(0.8f);  // 1.6 crosses 1.5
    EXPECT_EQ(Current(), "Ten");
    // 0.1 normalised of the 2 s wave past the exit point, into the 1 s "Ten".
    EXPECT_NEAR(Time(), 0.2f, 1e-4f);
}

// "Zero" and "Ten" lead to each other on the same trigger. If the transition did not consume it,
// the state would flip back on the next update.
TEST_F(AnimatorTest, TriggersAreConsumedAndConditionsCompareParameters) {
    animator->SetTrigger("jump");
    // The transition has duration 0, so it starts and finishes within this one update.
    animator->Update(0);
    EXPECT_EQ(Current(), "Ten");
    // Used once: the way back needs a new trigger.
    animator->Update(0.1f);
    EXPECT_EQ(Current(), "Ten");
    animator->SetTrigger(Animator::StringToHash("jump"));
    // Resetting before an update withdraws the trigger as if it had never been set.
    animator->ResetTrigger("jump");
    animator->Update(0.1f);
    EXPECT_EQ(Current(), "Ten");

    animator->Play("Counted", 0, 0.0f);
    animator->Update(0);
    EXPECT_EQ(animator->GetInteger("count"), 3);
    // The mode "greater" is strict: with threshold 4, a count of 4 stays and 5 leaves.
    animator->SetInteger("count", 4);
    animator->Update(0);
    EXPECT_EQ(Current(), "Counted");
    animator->SetInteger("count", 5);
    animator->Update(0);
    EXPECT_EQ(Current(), "Ten");
}

// A name and its hash reach the same parameter. A setter of the wrong type is logged and changes
// nothing, so "go" is still true, and reading an unknown integer gives 0.
TEST_F(AnimatorTest, ParametersByNameAndHashAndTypeMismatches) {
    animator->SetFloat("blend", 0.25f);
    EXPECT_FLOAT_EQ(animator->GetFloat(Animator::StringToHash("blend")), 0.25f);
    animator->SetBool(Animator::StringToHash("go"), true);
    EXPECT_TRUE(animator->GetBool("go"));
    EXPECT_EQ(animator->ParameterCount(), 5);
    LogCapture log;
    animator->SetFloat("go", 1.0f);
    animator->SetInteger("missing", 1);
    EXPECT_EQ(animator->GetInteger("missing"), 0);
    EXPECT_TRUE(animator->GetBool("go"));
    EXPECT_TRUE(log.Contains("parameter \"go\" is not a float"));
    EXPECT_TRUE(log.Contains("does not exist"));
}

// The hash is an unsigned 32-bit value cast to int. Those with the top bit set come out negative,
// so a negative id is a normal one and must not be read as "not found".
TEST(AnimatorHash, IsStableFnv1a) {
    EXPECT_EQ(Animator::StringToHash(""), static_cast<int>(0x811c9dc5u));
    EXPECT_EQ(Animator::StringToHash("a"), static_cast<int>(0xe40c292cu));
    EXPECT_EQ(Animator::StringToHash("foobar"), static_cast<int>(0xbf9cf968u));
}

// The children are listed with the threshold 1 clip first, yet the weights follow the thresholds:
// 0.25 is a quarter of "ten", 2.5. Values outside 0 to 1 stop at the nearest child.
TEST_F(AnimatorTest, BlendTreeMixesItsChildrenByTheParameter) {
    struct Case {
        float blend, x;
    } cases[] = {{-1, 0}, {0, 0}, {0.25f, 2.5f}, {0.9f, 9}, {1, 10}, {3, 10}};
    animator->Play("Blend", 0, 0.0f);
    for (const Case& c : cases) {
        animator->SetFloat("blend", c.blend);
        animator->Update(0);
        EXPECT_NEAR(X(), c.x, 1e-4f) << c.blend;
    }
    // Its length follows the blend: 2 s of "zero" to 1 s of "ten".
    animator->SetFloat("blend", 0.5f);
    // There is no Update after SetFloat, so the length is worked out from the parameter's present
    // value: half of 2 s plus half of 1 s.
    EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo(0).length, 1.5f, 1e-5f);
}

// The base layer does not animate the spine, so the layer blends from its rest height 1 toward 5,
// which gives 3 at half weight. The "upper" clip also puts 100 on the hips, and only the mask
// keeps that out.
TEST_F(AnimatorTest, OverrideLayerWithMaskBlendsByItsWeight) {
    animator->Play("Ten", 0, 0.0f);
    animator->Play("Upper", 1, 0.0f);
    struct Case {
        float weight, spineY;
    } cases[] = {{0, 1}, {0.5f, 3}, {1, 5}};
    for (const Case& c : cases) {
        animator->SetLayerWeight(1, c.weight);
        animator->Update(0);
        EXPECT_FLOAT_EQ(animator->GetLayerWeight(1), c.weight);
        EXPECT_NEAR(spine->LocalPosition().y, c.spineY, 1e-5f);
        // The hips are outside the layer's mask.
        EXPECT_NEAR(X(), 10.0f, 1e-5f);
    }
    EXPECT_EQ(animator->LayerCount(), 4);
    EXPECT_EQ(animator->GetLayerIndex("Upper"), 1);
    EXPECT_EQ(animator->GetLayerName(2), "Extra");
    EXPECT_EQ(animator->GetLayerIndex("None"), -1);
}

// The layer adds the clip's value minus its value at time 0: at 0.5 that is 1.5 on top of 10, and
// half the weight adds 0.75.
TEST_F(AnimatorTest, AdditiveLayerAddsItsDifferenceFromTheFirstFrame) {
    animator->Play("Ten", 0, 0.0f);
    animator->Play("Add", 2, 0.5f);
    animator->SetLayerWeight(2, 1.0f);
    animator->Update(0);
    EXPECT_NEAR(X(), 11.5f, 1e-4f);
    animator->SetLayerWeight(2, 0.5f);
    animator->Update(0);
    EXPECT_NEAR(X(), 10.75f, 1e-4f);
    // The clip turns 90 degrees over its second; at 0.5 with weight 0.5 that is about 22.5.
    float angle = Quaternion::Angle(Quaternion::Identity(), hips->LocalRotation());
    EXPECT_NEAR(angle, 22.5f, 1.0f);
}

// The clip finds the component through the Head's path and the property name. A quarter into a
// ramp to 100 is 25.
TEST_F(AnimatorTest, FloatPropertiesOfComponentsAreDriven) {
    animator->Play("Smile", 3, 0.25f);
    animator->Update(0);
    EXPECT_NEAR(face->smile, 25.0f, 1e-4f);
    // Fading the layer's state out lets the value return to where it was.
    animator->CrossFadeInFixedTime("Empty", 1.0f, 3);
    animator->Update(0.5f);
    // "Smile" keeps running while it fades: at 0.75 it would show 75, and half of the fade toward
    // the original 0 leaves 37.5.
    EXPECT_NEAR(face->smile, 0.5f * 75.0f, 1e-3f);
    animator->Update(0.5f);
    EXPECT_NEAR(face->smile, 0.0f, 1e-4f);
}

// Disabling stops the frames from driving the animator but drops neither its state nor its pending
// requests.
TEST(AnimatorLoop, DisabledAnimatorKeepsItsPoseAndState) {
    auto controller = AnimatorController::FromJson(Json::parse(kController));
    Scene scene;
    Loop loop(scene);
    FrameStepper stepper(loop, 0.1f);
    Object* root = scene.CreateObject("Rig");
    Transform& hips = scene.CreateObject("Hips", &root->GetTransform())->GetTransform();
    auto* animator = root->AddComponent<Animator>();
    animator->SetController(controller);
    animator->Play("Wave", 0, 0.0f);
    stepper.Step(5);
    float x = hips.LocalPosition().x;
    float t = animator->GetCurrentAnimatorStateInfo(0).normalizedTime;
    // Five frames of 0.1 s are a quarter of the 2 s wave, so the frame that applies the Play also
    // advances time.
    EXPECT_NEAR(t, 0.25f, 1e-4f);
    animator->SetEnabled(false);
    stepper.Step(5);
    EXPECT_EQ(hips.LocalPosition().x, x);
    EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, t);
    // A request made while disabled waits, and a hand step still works.
    animator->Play("Minus", 0, 0.0f);
    stepper.Step(1);
    EXPECT_EQ(hips.LocalPosition().x, x);
    animator->SetEnabled(true);
    stepper.Step(1);
    // The first frame after enabling carries out the request that was made while disabled.
    EXPECT_EQ(hips.LocalPosition().x, -10.0f);
    animator->SetEnabled(false);
    animator->Play("Wave", 0, 0.5f);
    // An explicit Update works on a disabled animator: halfway through the wave, x is 10.5.
    animator->Update(0);
    EXPECT_NEAR(hips.LocalPosition().x, 10.5f, 1e-5f);

    // Manual mode: the frames leave it alone.
    animator->SetEnabled(true);
    animator->SetUpdateMode(AnimatorUpdateMode::Manual);
    stepper.Step(3);
    // Three frames pass without moving time; the 0.2 s given by hand below are a tenth of the 2 s
    // clip.
    EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f, 1e-5f);
    animator->Update(0.2f);
    EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.6f, 1e-5f);
}

// The rest pose comes back within SetController itself, with no Update needed. Without a
// controller the layer count is 0 and the state info matches no name.
TEST_F(AnimatorTest, ChangingTheControllerRestoresTheUnanimatedPose) {
    animator->Play("Ten", 0, 0.0f);
    animator->Update(0);
    EXPECT_EQ(X(), 10.0f);
    animator->SetController(nullptr);
    EXPECT_EQ(X(), 0.0f);
    EXPECT_EQ(animator->LayerCount(), 0);
    EXPECT_FALSE(animator->GetCurrentAnimatorStateInfo(0).IsName("Ten"));
}

// The "Upper" state still writes to the spine when it is destroyed, so the next update must leave
// that bone out. The hips go on receiving the base layer's 0.
TEST_F(AnimatorTest, DestroyedBonesAreDroppedFromTheBinding) {
    animator->Play("Upper", 1, 0.0f);
    animator->SetLayerWeight(1, 1.0f);
    animator->Update(0);
    scene.DestroyImmediate(&spine->GetObject());
    animator->Update(0.1f);
    EXPECT_EQ(X(), 0.0f);
}

// The deferred variant: Destroy only marks the object, and its memory goes at the end of a frame
// while no Update runs. The animator holds both a bone and a float target below the spine, and
// must find out that they are gone before it writes through either.
TEST_F(AnimatorTest, BonesWhoseMemoryWentWhileTheAnimatorWasIdleAreDropped) {
    animator->Play("Upper", 1, 0.0f);
    animator->SetLayerWeight(1, 1.0f);
    animator->Play("Smile", 3, 0.5f);
    animator->Update(0);
    ASSERT_NEAR(face->smile, 50.0f, 1e-3f);
    // Spine and the head with its face shapes go; the animator is not updated for a while.
    scene.Destroy(&spine->GetObject());
    scene.EndFrame();
    scene.EndFrame();
    animator->Update(0.1f);
    EXPECT_EQ(X(), 0.0f);
    // The remaining bone is still bound, so a new state drives it as usual.
    animator->Play("Ten", 0, 0.0f);
    animator->Update(0.1f);
    EXPECT_EQ(X(), 10.0f);
}

// Without an avatar there is no bone mapping and lookups return null. With one, a bone is found by
// mapping it to a transform name and looking for that name under the animator.
TEST_F(AnimatorTest, HumanBonesAreFoundByTheAvatarsNames) {
    EXPECT_EQ(animator->GetBoneTransform(HumanBodyBones::Hips), nullptr);
    // Human names are accepted with or without spaces, as "LeftEye" and "Left Thumb Proximal"
    // show. "Tail" is logged and passed over, and the avatar stays valid.
    HumanDescription d;
    d.human = {{"Hips", "Hips"}, {"Head", "Head"}, {"LeftEye", "eye_L"}, {"RightEye", "eye_R"},
               {"Left Thumb Proximal", "Spine"}, {"Tail", "Spine"}};
    LogCapture log;
    auto avatar = Avatar::BuildHumanAvatar("rig", d);
    EXPECT_TRUE(log.Contains("unknown human bone \"Tail\""));
    EXPECT_TRUE(avatar->IsValid());
    animator->SetAvatar(avatar);
    EXPECT_TRUE(animator->IsHuman());
    EXPECT_EQ(animator->GetBoneTransform(HumanBodyBones::Hips), hips);
    EXPECT_EQ(animator->GetBoneTransform(HumanBodyBones::Head)->Name(), "Head");
    EXPECT_EQ(animator->GetBoneTransform(HumanBodyBones::LeftEye)->Name(), "eye_L");
    EXPECT_EQ(animator->GetBoneTransform(HumanBodyBones::LeftThumbProximal), spine);
    EXPECT_EQ(animator->GetBoneTransform(HumanBodyBones::RightEye), nullptr);  // no such transform
    EXPECT_EQ(animator->GetBoneTransform(HumanBodyBones::Jaw), nullptr);       // unmapped
    // LastBone is one past the real bones and gives null like an unmapped one.
    EXPECT_EQ(animator->GetBoneTransform(HumanBodyBones::LastBone), nullptr);
}

// Walks every bone value from 0 up, so a missing or doubled name in the table shows up as a failed
// round trip.
TEST(HumanTrait, NamesRoundTrip) {
    EXPECT_EQ(HumanTrait::BoneCount, 55);
    for (int i = 0; i < HumanTrait::BoneCount; ++i) {
        auto bone = static_cast<HumanBodyBones>(i);
        EXPECT_EQ(HumanTrait::BoneFromName(HumanTrait::BoneName(bone)), bone);
    }
    EXPECT_EQ(HumanTrait::BoneName(HumanBodyBones::RightLittleDistal), "Right Little Distal");
    EXPECT_EQ(HumanTrait::BoneFromName("LeftIndexIntermediate"), HumanBodyBones::LeftIndexIntermediate);
    EXPECT_EQ(HumanTrait::BoneFromName("UpperChest"), HumanBodyBones::UpperChest);
    // The spaces in a name are optional, but its case is not.
    EXPECT_FALSE(HumanTrait::BoneFromName("hips").has_value());
}

TEST(Avatar, FromJsonReadsBonesAndSkeleton) {
    auto avatar = Avatar::FromJson(Json::parse(R"({"name": "base", "human": [{"humanName": "Jaw", "boneName": "mouth"}],
        "skeleton": [{"name": "hips", "position": [0, 0.5, 0], "rotation": [0, 0, 0, 1]}], "armStretch": 0.1})"));
    ASSERT_TRUE(avatar);
    EXPECT_EQ(avatar->BoneName(HumanBodyBones::Jaw), "mouth");
    // The skeleton entry named "hips" does not count; validity asks for a mapping of the human
    // Hips bone.
    EXPECT_FALSE(avatar->IsValid());  // no hips
    ASSERT_EQ(avatar->Description().skeleton.size(), 1u);
    EXPECT_EQ(avatar->Description().skeleton[0].position.y, 0.5f);
    // The JSON gives no scale, and the default has to be one, as a zero scale would collapse the
    // bone.
    EXPECT_EQ(avatar->Description().skeleton[0].scale, Vector3::One());
    EXPECT_FLOAT_EQ(avatar->Description().armStretch, 0.1f);
}

// A broken reference refuses the whole controller when it is loaded, with the missing name in the
// log, so no state machine starts out with a hole in it.
TEST(AnimatorController, InvalidControllersAreRefused) {
    LogCapture log;
    EXPECT_FALSE(AnimatorController::FromJson(
        Json::parse(R"({"layers": [{"name": "B", "states": [{"name": "A", "transitions": [{"to": "Z", "hasExitTime": true}]}]}]})")));
    EXPECT_TRUE(log.Contains("transition to missing state \"Z\""));
    EXPECT_FALSE(AnimatorController::FromJson(Json::parse(R"({"layers": [{"name": "B", "states": [{"name": "A", "clip": "c"}]}]})")));
    EXPECT_TRUE(log.Contains("clip \"c\" not found"));
    EXPECT_FALSE(AnimatorController::FromJson(Json::parse(
        R"({"layers": [{"name": "B", "states": [{"name": "A", "transitions": [{"to": "A", "conditions": [{"parameter": "p"}]}]}]}]})")));
    EXPECT_TRUE(log.Contains("parameter \"p\" not found"));
    // This transition has neither a condition nor an exit time, so nothing would ever decide when
    // to take it.
    EXPECT_FALSE(AnimatorController::FromJson(
        Json::parse(R"({"layers": [{"name": "B", "states": [{"name": "A", "transitions": [{"to": "A"}]}]}]})")));
    // A resolver supplies clips the controller does not hold.
    auto resolved = AnimatorController::FromJson(
        Json::parse(R"({"layers": [{"name": "B", "weight": 0, "states": [{"name": "A", "clip": "c"}]}]})"),
        [](std::string_view name) { return std::make_shared<AnimationClip>(std::string(name)); });
    ASSERT_TRUE(resolved);
    EXPECT_EQ(resolved->layers[0].states[0].clip->Name(), "c");
    // The JSON asks for weight 0, but the first layer has nothing beneath it to blend with, so it
    // always loads at full weight.
    EXPECT_EQ(resolved->layers[0].defaultWeight, 1.0f);

    // A controller built by hand, which did not go through FromJson, is turned down by
    // SetController, and the animator is left with none.
    AnimatorController unresolved;
    Scene scene;
    auto* animator = scene.CreateObject("a")->AddComponent<Animator>();
    animator->SetController(std::make_shared<AnimatorController>(unresolved));
    EXPECT_EQ(animator->Controller(), nullptr);
}

} // namespace
