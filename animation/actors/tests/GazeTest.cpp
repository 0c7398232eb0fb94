/*
 * Runs gaze commands through an actor's rig and reads the result back from its animator. Most
 * tests hand a command with chosen weights to the gaze component, step frames, and compare layer
 * weights and look parameters with values worked out from elapsed time. The last test covers the
 * step before that: turning the positions of speaker, listener, camera or object into weights. The
 * clock restarts at 0 for each test and a frame lasts 33 ms, so frame counts translate directly
 * into fade progress.
 */
#include "ActorRig.h"

#include "animation/actors/LookatCamera.h"
#include "animation/actors/LookatCharacter.h"
#include "animation/actors/LookatObject.h"
#include "staging/ActorData.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

// The scene instruction is only tested for presence.
const SceneInstruction* SomeScene() {
    // Static, so the address stays valid after the return. It points at an int, so code under test
    // may compare it with null but must not read through it.
    static int scene = 0;
    return reinterpret_cast<const SceneInstruction*>(&scene);
}

// The actors are null here, so the weights are written by hand after construction; this lets a
// test pick exact values without placing anybody in the scene.
LookatCommandPtr Gaze(float horizontal, float vertical, int durationMS) {
    auto gaze = std::make_shared<LookatCharacter>(nullptr, nullptr, durationMS);
    gaze->LookatHorizontalWeight = horizontal;
    gaze->LookatVerticalWeight = vertical;
    return gaze;
}

class GazeTest : public ::testing::Test {
protected:
    void SetUp() override { RenderTime::SetCurrentTimeMS(0); }

    // Layer 3 carries the horizontal look and layer 4 the vertical one, as the state names checked
    // in the first test show.
    float H() const { return rig.animator->GetLayerWeight(3); }
    float V() const { return rig.animator->GetLayerWeight(4); }

    // The scene is declared first because the rig and the stage are both built from it, and
    // members are constructed in declaration order.
    engine::Scene scene;
    ActorRig rig{scene, "A", {0, 0, 0}, 0};
    Stage stage{scene, 33};
};

TEST_F(GazeTest, LayersFadeInOverTheFadeTimeHoldAndFadeOutBeforeTheEnd) {
    rig.gaze->TriggerLookat(Gaze(0.5f, -0.2f, 3000));
    EXPECT_TRUE(rig.gaze->IsLooking());
    stage.Frames(1);
    EXPECT_TRUE(rig.InState(3, "LookHorizontal"));
    EXPECT_TRUE(rig.InState(4, "LookVertical"));
    // The weights are scaled to degrees: 0.5 * 90 = 45 across, and -0.2 * 70 = -14 up and down.
    EXPECT_FLOAT_EQ(rig.animator->GetFloat("LookHorizontalWeight"), 45.0f);
    EXPECT_FLOAT_EQ(rig.animator->GetFloat("LookVerticalWeight"), -14.0f);
    // 33 ms of a 200 ms fade per frame.
    const float fadeIn[] = {0.165f, 0.33f, 0.495f, 0.66f, 0.825f, 0.99f, 1.0f};
    EXPECT_NEAR(H(), fadeIn[0], 1e-4f);
    // Starts at 1 because one frame has already run. The sixth frame reaches 198 / 200 = 0.99 and
    // the seventh, at 231 ms, is clamped to 1.
    for (int i = 1; i < 7; ++i) {
        stage.Frames(1);
        EXPECT_NEAR(H(), fadeIn[i], 1e-4f) << i;
        EXPECT_NEAR(V(), fadeIn[i], 1e-4f) << i;
    }
    // Held until the last second of the gaze, which fades the layers out again.
    stage.Frames(52);  // 1953 ms
    EXPECT_FLOAT_EQ(H(), 1.0f);
    EXPECT_TRUE(rig.gaze->IsLooking());
    // Frames 60 to 62 end at 1980, 2013 and 2046 ms. The fade-out begins on the first one past
    // 2000 ms and the next takes off its first 33 ms. Looking ends when that fade begins, not when
    // the layers are down.
    stage.Frames(3);
    EXPECT_FALSE(rig.gaze->IsLooking());
    EXPECT_NEAR(H(), 1.0f - 0.033f, 1e-4f);  // 33 ms of a 1 s fade
    // By now 30 fade steps have run, 990 ms of 1000, so about 0.01 is left; two more frames pass
    // the end and the weight stops at 0.
    stage.Frames(29);  // 3003 ms: the clock the fade started on is a frame late
    EXPECT_GT(H(), 0.0f);
    stage.Frames(2);
    EXPECT_FLOAT_EQ(H(), 0.0f);
    EXPECT_FLOAT_EQ(V(), 0.0f);
    EXPECT_FALSE(rig.gaze->IsFading());
}

TEST_F(GazeTest, ShortGazesRaiseTheLayersTooAndTooShortOnesAreIgnored) {
    // 500 ms is the shortest gaze accepted, so 499 and 500 test both sides of the limit.
    rig.gaze->TriggerLookat(Gaze(0.5f, 0.5f, 499));
    EXPECT_FALSE(rig.gaze->IsLooking());
    stage.Frames(3);
    EXPECT_FLOAT_EQ(H(), 0.0f);

    rig.gaze->TriggerLookat(Gaze(0.5f, 0.5f, 500));
    EXPECT_TRUE(rig.gaze->IsLooking());
    // The peak is tracked over 16 frames (528 ms) because the layer goes up and down again inside
    // the loop.
    float highest = 0.0f;
    for (int i = 0; i < 16; ++i) {
        stage.Frames(1);
        highest = std::max(highest, H());
    }
    EXPECT_FLOAT_EQ(highest, 1.0f);
    EXPECT_FLOAT_EQ(H(), 0.0f);  // and down again within the gaze's 500 ms
    EXPECT_FALSE(rig.gaze->IsLooking());
}

TEST_F(GazeTest, ATargetStraightAheadPlaysNoLookStateButFadesTheLayer) {
    // A weight of 0.04 is too small to start a look state, yet the layers still fade in; 8 frames
    // are 264 ms, past the 200 ms fade.
    rig.gaze->TriggerLookat(Gaze(0.04f, 0.0f, 3000));
    stage.Frames(8);
    EXPECT_TRUE(rig.InState(3, "EmptyState"));
    EXPECT_TRUE(rig.InState(4, "EmptyState"));
    EXPECT_FLOAT_EQ(H(), 1.0f);
    EXPECT_FLOAT_EQ(V(), 1.0f);
}

TEST_F(GazeTest, OneGazeAtATime) {
    rig.gaze->TriggerLookat(Gaze(0.5f, 0.0f, 3000));
    stage.Frames(2);
    auto second = Gaze(-0.5f, 0.0f, 3000);
    rig.gaze->TriggerLookat(second);  // ignored while looking
    EXPECT_NE(rig.gaze->LookatCommand(), second);
    EXPECT_FLOAT_EQ(rig.animator->GetFloat("LookHorizontalWeight"), 45.0f);

    // No gaze for the next line: the running fade stops and the layers go down, alone.
    rig.gaze->TriggerLookat(nullptr);
    EXPECT_FALSE(rig.gaze->IsLooking());
    float before = H();
    for (int i = 0; i < 8; ++i) {
        stage.Frames(1);
        // A fade-in left running would push the weight up in one of these frames, so each is
        // compared with the one before.
        EXPECT_LE(H(), before) << i;
        before = H();
    }
    EXPECT_FLOAT_EQ(H(), 0.0f);
    // A new gaze starts from there, with one fade running.
    rig.gaze->TriggerLookat(second);
    EXPECT_TRUE(rig.gaze->IsLooking());
    stage.Frames(1);
    EXPECT_NEAR(H(), 0.165f, 1e-4f);
    stage.Frames(1);
    EXPECT_NEAR(H(), 0.33f, 1e-4f);
    EXPECT_FLOAT_EQ(rig.animator->GetFloat("LookHorizontalWeight"), -45.0f);

    // A reset drops the weight at once, without a frame in between; the two frames afterwards show
    // that no fade carries on.
    rig.gaze->ResetState();
    EXPECT_FALSE(rig.gaze->IsLooking());
    EXPECT_FLOAT_EQ(H(), 0.0f);
    EXPECT_EQ(rig.gaze->DurationMS(), 0);
    stage.Frames(2);
    EXPECT_FLOAT_EQ(H(), 0.0f);
}

TEST_F(GazeTest, WeightsOfTheGazeKinds) {
    // A stands at the origin facing +z, so B at (1, 0, 1) is 45 degrees to the right, and 45 / 90
    // gives the 0.5 expected below.
    ActorRig other(scene, "B", {1, 0, 1}, 0);
    ActorData speaker({{"id", "A"}}, {}, nullptr, rig.root, QCDCharacterType::Quorvane);
    ActorData listener({{"id", "B"}}, {}, nullptr, other.root, QCDCharacterType::Quorvane);
    speaker.Stance = listener.Stance = "StandingNormal";

    auto atListener = LookatBase::GetLookatCommand(LookatBehaviourTypes::Default, SomeScene(), &speaker, &listener,
                                                   nullptr, nullptr, 2000);
    // The factory returns the base type, so the cast is what shows which kind of gaze it chose.
    ASSERT_NE(std::dynamic_pointer_cast<LookatCharacter>(atListener), nullptr);
    EXPECT_TRUE(atListener->IsValid);
    EXPECT_NEAR(atListener->LookatHorizontalWeight, 0.5f, 1e-4f);  // 45 degrees to the right
    EXPECT_NEAR(atListener->LookatVerticalWeight, 0.02f / std::sqrt(2.0f + 0.0004f), 1e-4f);
    EXPECT_EQ(atListener->DurationMS, 2000);

    // This is 135 degrees to the left, which would be -1.5 on the 90-degree scale.
    other.root->GetTransform().SetPosition({-1, 0, -1});  // behind on the left: clamped
    auto behind = std::make_shared<LookatCharacter>(&speaker, &listener, 2000);
    EXPECT_NEAR(behind->LookatHorizontalWeight, -1.0f, 1e-4f);

    engine::Transform& camera = scene.CreateObject("Camera")->GetTransform();
    camera.SetPosition({0, 1.5f, 3});
    auto atCamera = LookatBase::GetLookatCommand(LookatBehaviourTypes::LookatCamera, SomeScene(), &speaker, nullptr,
                                                 &camera, nullptr, 2000);
    ASSERT_NE(std::dynamic_pointer_cast<LookatCamera>(atCamera), nullptr);
    EXPECT_NEAR(atCamera->LookatHorizontalWeight, 0.0f, 1e-4f);
    EXPECT_NEAR(atCamera->LookatVerticalWeight, 0.02f / std::sqrt(9.0f + 0.0004f), 1e-3f);

    engine::Transform& lamp = scene.CreateObject("Lamp")->GetTransform();
    // Exactly 90 degrees to the right, so the weight reaches 1 without needing the clamp.
    lamp.SetPosition({3, 1.5f, 0});
    auto atLamp = LookatBase::GetLookatCommand(LookatBehaviourTypes::LookatObject, SomeScene(), &speaker, nullptr, nullptr,
                                               &lamp, 2000);
    ASSERT_NE(std::dynamic_pointer_cast<LookatObject>(atLamp), nullptr);
    EXPECT_NEAR(atLamp->LookatHorizontalWeight, 1.0f, 1e-4f);

    // Missing parts: a command that is not valid, or none at all.
    auto noTarget = LookatBase::GetLookatCommand(LookatBehaviourTypes::LookatObject, SomeScene(), &speaker, nullptr,
                                                 nullptr, nullptr, 2000);
    // A missing target still yields a command, marked invalid and with zero weight, whereas an
    // unhandled kind, a missing scene or a missing speaker yields null.
    ASSERT_NE(noTarget, nullptr);
    EXPECT_FALSE(noTarget->IsValid);
    EXPECT_FLOAT_EQ(noTarget->LookatHorizontalWeight, 0.0f);
    EXPECT_EQ(LookatBase::GetLookatCommand(static_cast<LookatBehaviourTypes>(3), SomeScene(), &speaker, &listener,
                                           nullptr, nullptr, 2000),
              nullptr);
    EXPECT_EQ(LookatBase::GetLookatCommand(LookatBehaviourTypes::Default, nullptr, &speaker, &listener, nullptr, nullptr,
                                           2000),
              nullptr);
    EXPECT_EQ(LookatBase::GetLookatCommand(LookatBehaviourTypes::Default, SomeScene(), nullptr, &listener, nullptr,
                                           nullptr, 2000),
              nullptr);
}

} // namespace
} // namespace qv::test
