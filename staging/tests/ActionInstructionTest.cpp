/*
 * Runs an action instruction between two actors, Ann and Bob, on a fake stage and checks its
 * length, roles, mirroring, validity and camera choices. The fixture places both actors on
 * neighbouring locations, registers them with the animation manager and adds the instruction to
 * the tree. Starting or selecting the instruction then leaves its requests in NotingAnimations,
 * which the tests read back. That record grows with each start, so tests that start or select more
 * than once clear it in between.
 */
#include "StageInstructionKit.h"

#include "staging/ActionInstruction.h"
#include "staging/CameraOptions.h"

#include "engine/Quaternion.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

// The using-declaration makes the setter public here, so a test can swap the animation without
// loading any.
class Action : public ActionInstruction {
public:
    using InstructionBase::SetAnimationMetaData;
};

// The length comes from end minus start, and the preview frame is the one shown on selection.
std::shared_ptr<const MetaInfoItem> Frames(int start, int end, int preview = 0) {
    auto meta = std::make_shared<MetaInfoItem>();
    meta->ID = "hug";
    meta->StartFrame = start;
    meta->EndFrame = end;
    meta->PreviewFrame = preview;
    return meta;
}

class ActionInstructionTest : public ::testing::Test {
protected:
    void SetUp() override {
        manager = scene.CreateObject("Animation")->AddComponent<AnimationManager>();
        ann = scene.CreateObject("Ann");
        bob = scene.CreateObject("Bob");
        bob->GetTransform().SetPosition({-0.5f, 0.0f, 1.0f});
        stageTree.stage->Place("ann", "A", ann);
        stageTree.stage->Place("bob", "B", bob);
        stageTree.stage->adjacency = {{"A", {"B"}}, {"B", {"A"}}};
        // Both actors must be registered, or the manager would ignore the commands sent to them.
        manager->AssignActor(ann, "ann", "StandingNormal", false, 0);
        manager->AssignActor(bob, "bob", "StandingNormal", false, 0);
        action = stageTree.object->AddComponent<Action>();
        action->SetParameters(std::make_shared<engine::Json>(
            engine::Json{{"character", {{"id", "ann"}}}, {"action", {{"id", "hug"}}}, {"target", {{"id", "bob"}}}}));
        action->InitializeParameters();
        // 75 frames at 30 a second last 2500 ms, and preview frame 30 lies at 30 / 75 = 0.4 of the
        // animation.
        action->SetAnimationMetaData(Frames(0, 75, 30));
        stageTree.Add(TrackType::Action, action);
    }

    // Members are built in this order, and stageTree takes the scene in its initializer, so the
    // scene has to come first.
    engine::Scene scene;
    AnimationManager* manager = nullptr;
    NotingAnimations animations;
    StageTree stageTree{scene};
    engine::Object* ann = nullptr;
    engine::Object* bob = nullptr;
    Action* action = nullptr;
};

TEST_F(ActionInstructionTest, LastsItsAnimationAtThirtyFramesASecond) {
    struct Case {
        int start, end, ms;
    };
    // Just the difference of the frames counts: 10..85 lasts as long as 0..75. One frame is 33.3
    // ms and gives 33, two are 66.7 ms and give 67, so the result is rounded to nearest, not cut
    // off.
    for (const Case c : {Case{0, 75, 2500}, Case{10, 85, 2500}, Case{0, 1, 33}, Case{0, 2, 67}, Case{0, 0, 0}}) {
        action->SetAnimationMetaData(Frames(c.start, c.end));
        EXPECT_EQ(action->CalculatePresentationTimeMS(stageTree.tree.get()), c.ms) << c.start << ".." << c.end;
        EXPECT_EQ(action->GetPlayLengthMS(), c.ms);
    }
    // Without metadata the length is zero, and the instruction also stops being valid.
    action->SetAnimationMetaData(nullptr);
    EXPECT_EQ(action->CalculatePresentationTimeMS(stageTree.tree.get()), 0);
    EXPECT_FALSE(action->IsValid(stageTree.tree.get()));
}

TEST_F(ActionInstructionTest, PlaysBothRolesTogetherAndEndsWithTheAnimation) {
    action->CalculatePresentationTimeMS(stageTree.tree.get());
    // The start time comes back below as the offset of both roles, while their duration stays the
    // full 2500 ms.
    action->StartTime = 0.25f;
    action->StartPlaying(stageTree.tree.get(), 2000, 2000, nullptr, nullptr);
    // The stop time is the animation's own length, although 2000 is passed in above, and the end
    // is inclusive: 2499 still plays, 2500 is done.
    EXPECT_EQ(action->TimeToStopMS(), 2500);
    EXPECT_FALSE(action->IsDonePlaying(2499));
    EXPECT_TRUE(action->IsDonePlaying(2500));

    ASSERT_EQ(animations.made.size(), 2u);
    const auto& actorRole = animations.made[0];
    const auto& targetRole = animations.made[1];
    EXPECT_EQ(actorRole.role, InteractionAnimationType::Actor);
    EXPECT_EQ(actorRole.performer, ann);
    EXPECT_EQ(actorRole.partner, bob);
    EXPECT_EQ(targetRole.role, InteractionAnimationType::Target);
    EXPECT_EQ(targetRole.performer, bob);
    EXPECT_EQ(targetRole.partner, ann);
    for (const auto& m : animations.made) {
        EXPECT_EQ(m.actionID, "hug");
        EXPECT_FLOAT_EQ(m.offset, 0.25f);
        EXPECT_EQ(m.durationMS, 2500);
        EXPECT_TRUE(m.hasClip);
    }
    EXPECT_EQ(animations.clips, (std::vector<std::string>{"ann:action:hug:1", "bob:action:hug:2"}));
    EXPECT_EQ(manager->GetActor("ann")->ActiveCommand, animations.commands[0]);
    EXPECT_EQ(manager->GetActor("bob")->ActiveCommand, animations.commands[1]);
    EXPECT_EQ(manager->currentInstructionIndex, 1);
    // The extras look at the acting actor for one second, whatever the animation's length.
    ASSERT_EQ(stageTree.stage->extraLooks.size(), 1u);
    EXPECT_EQ(stageTree.stage->extraLooks[0].target, ann);
    EXPECT_EQ(stageTree.stage->extraLooks[0].durationMS, 1000);
}

TEST_F(ActionInstructionTest, RolesMirrorWhenTheTargetStandsOnTheLeft) {
    struct Case {
        engine::Vector3 target;
        float actorYaw;
        bool mirrored;
    };
    // The first two rows enclose the limit: a target 0.5 to the left mirrors, one 0.3 to the left
    // doesn't yet.
    const std::vector<Case> cases = {
        {{-0.5f, 0, 1}, 0, true},  {{-0.3f, 0, 1}, 0, false}, {{0.5f, 0, 1}, 0, false},
        // Turned round, the actor sees a target on the world's right on its left.
        {{0.5f, 0, -1}, 180, true},
    };
    for (const Case& c : cases) {
        ann->GetTransform().SetRotation(engine::Quaternion::Euler(0, c.actorYaw, 0));
        // The side is judged by this stored position; Bob's own transform stays where SetUp put
        // it.
        stageTree.stage->GetActor("bob")->Position = c.target;
        animations.made.clear();
        animations.mirroredClips = 0;
        action->StartPlaying(stageTree.tree.get(), 0, 0, nullptr, nullptr);
        ASSERT_EQ(animations.made.size(), 2u);
        EXPECT_EQ(animations.made[0].mirror, c.mirrored) << c.target.x;
        EXPECT_EQ(animations.made[1].mirror, c.mirrored) << c.target.x;
        EXPECT_EQ(animations.mirroredClips, c.mirrored ? 2 : 0);
    }
}

TEST_F(ActionInstructionTest, ValidOnlyBetweenNeighbours) {
    EXPECT_TRUE(action->IsValid(stageTree.tree.get()));
    EXPECT_FALSE(action->IsValid(nullptr));
    stageTree.stage->adjacency = {{"A", {"C"}}};
    EXPECT_FALSE(action->IsValid(stageTree.tree.get())) << "both in the scene, but not side by side";
    stageTree.stage->adjacency = {};
    EXPECT_FALSE(action->IsValid(stageTree.tree.get()));
    // The neighbours are restored, so the unknown target is the one thing left that can make the
    // action invalid.
    stageTree.stage->adjacency = {{"A", {"B"}}};
    action->SetParameters(std::make_shared<engine::Json>(
        engine::Json{{"character", {{"id", "ann"}}}, {"action", {{"id", "hug"}}}, {"target", {{"id", "nobody"}}}}));
    action->InitializeParameters();
    EXPECT_FALSE(action->IsValid(stageTree.tree.get()));
}

TEST_F(ActionInstructionTest, CameraChoicesFollowTheGridAndTheActorsPlaces) {
    // With no grid and no saved camera just the interaction shot is offered, from Ann's location A
    // toward Bob's location B.
    auto options = action->GetCameraOptions(stageTree.tree.get());
    ASSERT_TRUE(options);
    EXPECT_EQ(options->GetTypes(), (std::vector<CameraTypes>{CameraTypes::Interaction}));
    EXPECT_EQ(options->GetSelectedType(), 0);
    EXPECT_EQ(options->GetSelectedLocation(), "A");
    EXPECT_EQ(options->GetSelectedLookat(), "B");

    // The grid opens up the moving and wide shots. The saved type 9 is taken over, but the
    // position "default" and the plain string target name no location, so both fall back to A and
    // B.
    stageTree.stage->grid = true;
    (*action->Parameters())["camera"] = {{"type", {{"id", 9}}}, {"position", {{"id", "default"}}}, {"target", "x"}};
    options = action->GetCameraOptions(stageTree.tree.get());
    EXPECT_EQ(options->GetTypes(),
              (std::vector<CameraTypes>{CameraTypes::Interaction, CameraTypes::PanRight, CameraTypes::PanLeft,
                                        CameraTypes::MoveForward, CameraTypes::MoveBack, CameraTypes::WideShot,
                                        CameraTypes::Still}));
    EXPECT_EQ(options->GetSelectedType(), 9);
    EXPECT_EQ(options->GetSelectedLocation(), "A");
    EXPECT_EQ(options->GetSelectedLookat(), "B");

    // Without a scene instance there are no options at all, yet the default action is still
    // available because it doesn't depend on the scene.
    stageTree.stage->hasInstance = false;
    EXPECT_FALSE(action->GetCameraOptions(stageTree.tree.get()));
    EXPECT_EQ(action->GetDefaultCameraAction(),
              (engine::Json{{"type", {{"id", 3}, {"name", *CameraOptions::GetNiceNameForType(3)}}}}));
}

TEST_F(ActionInstructionTest, TheDefaultShotIsTheActionShotOfTheTwo) {
    const CameraDataList shot = action->GetDefaultCameraData(stageTree.tree.get());
    ASSERT_TRUE(shot);
    ASSERT_EQ(shot->size(), 1u);
    // Computed here from the same camera and actors, so the test pins which calculation is used
    // and not fixed coordinates.
    const CameraDataList expected = stageTree.stage->behaviour.CalculateActionCamera(
        stageTree.stage->cameraMeta, *stageTree.stage->GetActor("ann"), *stageTree.stage->GetActor("bob"));
    EXPECT_EQ((*shot)[0].Position.x, (*expected)[0].Position.x);
    EXPECT_EQ((*shot)[0].Position.z, (*expected)[0].Position.z);
    EXPECT_EQ((*shot)[0].FOV, (*expected)[0].FOV);
    EXPECT_FALSE(stageTree.stage->shown) << "the scene is hidden again";
    // Comparing the pointers shows that the very list just returned was cached, not a copy.
    EXPECT_EQ(action->GetCachedCameraData(), shot);
}

TEST_F(ActionInstructionTest, SelectionPreviewsBothRolesAtThePreviewFrame) {
    action->Select(stageTree.Track(TrackType::Action), SelectionLayer::Front, 0, 0);
    ASSERT_EQ(animations.made.size(), 2u);
    EXPECT_FLOAT_EQ(animations.made[0].offset, 0.4f);
    EXPECT_FLOAT_EQ(animations.made[1].offset, 0.4f);
    animations.made.clear();
    // Selecting from behind requests no animation at all, so the cleared record stays empty.
    action->Select(stageTree.Track(TrackType::Action), SelectionLayer::Behind, 0, 0);
    EXPECT_TRUE(animations.made.empty());
}

} // namespace
} // namespace qv::test
