// The shared parts of the interaction rig (bend, slide, crouch and jump) and the rig manager's
// directory, on a small humanoid: spine, head, toes and a right arm of 0.3 + 0.3.
#include "animation/actors/BendController.h"
#include "animation/actors/CrouchJump.h"
#include "animation/actors/InteractionsRigManager.h"
#include "animation/actors/RejectedKissInteraction.h"
#include "animation/actors/SlideInteraction.h"

#include "animation/AnimationUtilities.h"

#include "engine/Animator.h"
#include "engine/MultiParentConstraint.h"
#include "engine/TwoBoneIKConstraint.h"
#include "engine/Avatar.h"
#include "engine/Object.h"
#include "engine/Scene.h"
#include "manuscript/RenderTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

namespace qv {
namespace {

using engine::Vector3;

// A minimal actor: a root at floor level, a few named bones, and an avatar that maps human bone
// names to them. The root carries the animator the controllers look bones up through.
struct Humanoid {
    engine::Object* root = nullptr;
    engine::Animator* animator = nullptr;

    // Head at `height` above the toes.
    Humanoid(engine::Scene& scene, const char* name, Vector3 at, float yaw, float height) {
        root = scene.CreateObject(name);
        root->GetTransform().SetPosition(at);
        root->GetTransform().SetRotation(engine::Quaternion::Euler(0, yaw, 0));
        auto bone = [&](const char* n, engine::Transform* parent, Vector3 local) {
            engine::Transform* t = &scene.CreateObject(n, parent)->GetTransform();
            t->SetLocalPosition(local);
            return t;
        };
        engine::Transform* hips = bone("hips", &root->GetTransform(), {0, height * 0.6f, 0});
        engine::Transform* spine = bone("spine", hips, {0, 0.1f, 0});
        engine::Transform* chest = bone("chest", spine, {0, 0.15f, 0});
        // The chest is at 0.6 * height + 0.25, so this offset lands the head exactly at the
        // height. For 1.5 that is 0.9 + 0.1 + 0.15 + 0.35.
        bone("head", chest, {0, height * 0.4f - 0.25f, 0});
        // The shoulder is level with the chest, 0.25 above the hips; the jump heights in the
        // crouch tests rest on this distance.
        engine::Transform* upper = bone("upperArm_R", chest, {0.2f, 0.0f, 0});
        engine::Transform* lower = bone("lowerArm_R", upper, {0, -0.3f, 0});
        bone("hand_R", lower, {0, -0.3f, 0});
        // The toes hang from the root rather than the foot, so they stay at floor level whatever
        // the leg does, and toes to head measures the full height.
        bone("toes_L", &root->GetTransform(), {-0.1f, 0, 0.1f});
        engine::Transform* upperLeg = bone("upperLeg_L", hips, {-0.1f, -0.05f, 0});
        bone("foot_L", bone("lowerLeg_L", upperLeg, {0, -0.4f, 0}), {0, -0.4f, 0});
        engine::HumanDescription d;
        d.human = {{"Hips", "hips"}, {"Spine", "spine"}, {"Chest", "chest"}, {"Head", "head"}, {"RightUpperArm", "upperArm_R"},
                   {"RightLowerArm", "lowerArm_R"}, {"RightHand", "hand_R"}, {"LeftToes", "toes_L"},
                   {"LeftUpperLeg", "upperLeg_L"}, {"LeftLowerLeg", "lowerLeg_L"}, {"LeftFoot", "foot_L"}};
        animator = root->AddComponent<engine::Animator>();
        animator->SetAvatar(engine::Avatar::BuildHumanAvatar("test", d));
    }
};

// Two actors of height 1.5, 2 apart on the z axis and facing each other. Tests that need another
// distance or size move them or build their own.
class InteractionControllersTest : public ::testing::Test {
protected:
    engine::Scene scene;
    Humanoid a{scene, "A", {0, 0, 0}, 0, 1.5f};
    Humanoid b{scene, "B", {0, 0, 2}, 180, 1.5f};

    // Makes a new child object on each call, so a controller created in a loop never shares an
    // object with the one before.
    template <class C> C* Part(Humanoid& on) { return scene.CreateObject("part", &on.root->GetTransform())->AddComponent<C>(); }
};

TEST_F(InteractionControllersTest, BendOffsetsFollowTheBendValue) {
    // Positive values scale maxBendPos and stop at 1, so 1.7 gives the full (0, -0.4, 0.2).
    // Negative values scale minBendPos by their size: -0.2 gives 0.2 * (0, 0.1, 0.05). An increase
    // of 0.1 at value 0.5 adds 0.05 both downwards and forwards.
    struct Case {
        float value, increase;
        Vector3 offset;
    } cases[] = {
        {0.5f, 0.0f, {0, -0.2f, 0.1f}},  {0.5f, 0.1f, {0, -0.25f, 0.15f}}, {1.7f, 0.0f, {0, -0.4f, 0.2f}},
        {-0.2f, 0.0f, {0, 0.02f, 0.01f}}, {0.0f, 0.0f, {0, 0, 0}},
    };
    auto* bend = Part<BendController>(a);
    bend->maxBendPos = {0, -0.4f, 0.2f};
    bend->minBendPos = {0, 0.1f, 0.05f};
    bend->Init();
    // One controller serves all cases, so each Setup has to work its offset out afresh instead of
    // adding to the last one.
    for (const Case& c : cases) {
        bend->SetBendValue(c.value);
        bend->Setup(c.increase, 0.05f);
        EXPECT_LT(Vector3::Distance(bend->Offset(), c.offset), 1e-5f) << c.value << " " << c.increase;
    }
    // Only an actor taller than 1.5 raises the head height.
    const float y = bend->HeadPos().y;
    EXPECT_NEAR(y, 1.5f, 1e-5f);
    // At 1.6 the second Setup argument is added, 1.6 + 0.05 = 1.65; at exactly 1.5 above it was
    // left out.
    Humanoid tall(scene, "T", {3, 0, 0}, 0, 1.6f);
    auto* high = Part<BendController>(tall);
    high->Init();
    high->Setup(0.0f, 0.05f);
    EXPECT_NEAR(high->HeadPos().y, 1.65f, 1e-5f);
}

TEST_F(InteractionControllersTest, SlideMovesAtMostMaxSlideTowardsArmsReachAndReturns) {
    // The wanted distance is arm length plus padding, 0.6 + 0.3 = 0.9. From 2.0 the actor would
    // need 1.1 and gets the maximum of 0.3; from 0.5 it would back off 0.4 and gets 0.3; from 0.95
    // the missing 0.05 is within the limit.
    struct Case {
        float apart;
        float movedTowards;  // negative: away
    } cases[] = {{2.0f, 0.3f}, {0.5f, -0.3f}, {0.95f, 0.05f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.apart);
        // The actors are shared by the cases, so both are put back in place before Setup takes the
        // start position and the distance.
        a.root->GetTransform().SetPosition({0, 0, 0});
        b.root->GetTransform().SetPosition({0, 0, c.apart});
        auto* slide = Part<SlideInteraction>(a);
        // The curve overshoots on both sides on purpose: 1.4 in the middle and -0.5 at the end
        // would carry the actor past the end point and behind its start if used unclamped.
        slide->hipsWeightCurve = engine::AnimationCurve::Polyline({{0, 0}, {0.5f, 1.4f}, {1, -0.5f}});
        slide->Init();
        slide->Setup(b.root);
        EXPECT_NEAR(slide->TotalArmLength(), 0.6f, 1e-5f);
        slide->SetProgress(0.5f);  // past 1 on the curve: clamped at the end point
        EXPECT_NEAR(a.root->GetTransform().Position().z, c.movedTowards, 1e-4f);
        slide->SetProgress(1.0f);  // below 0: never behind the start
        EXPECT_NEAR(a.root->GetTransform().Position().z, 0.0f, 1e-5f);
        // Slides the actor out again so that the clean-up has a displacement to undo.
        slide->SetProgress(0.5f);
        // Changed while the slide is set up, so the clean-up is expected to bring back the 0.3
        // that was in force before.
        slide->SetReachPadding(0.9f);
        slide->CleanUp();
        EXPECT_NEAR(slide->ReachPadding(), 0.3f, 1e-6f);
        EXPECT_LT(a.root->GetTransform().Position().Magnitude(), 1e-6f) << "back at the start";
        slide->SetReachPadding(0.5f);
        slide->CleanUp();  // not set up: nothing to restore
        EXPECT_NEAR(slide->ReachPadding(), 0.5f, 1e-6f);
    }
}

TEST_F(InteractionControllersTest, CrouchOrJumpAndBendValuesWithoutHeights) {
    // Both limits are exclusive: a jump needs a value below -0.3 and a bend one above 0.1, so the
    // limits themselves do neither.
    struct Case {
        float v;
        bool bend, jump;
    } cases[] = {{-0.35f, false, true}, {-0.2f, false, false}, {0.15f, true, false}, {0.1f, false, false}, {-0.3f, false, false}};
    engine::Transform* mouth = &scene.CreateObject("mouth", &b.root->GetTransform())->GetTransform();
    mouth->SetLocalPosition({0, 1.45f, 0.1f});
    for (const Case& c : cases) {
        CrouchJump jump;
        jump.Init(*a.animator);
        jump.Decide(*a.animator, c.v, 1.5f, mouth);
        EXPECT_EQ(jump.shouldBend, c.bend) << c.v;
        EXPECT_EQ(jump.shouldJump, c.jump) << c.v;
        if (c.jump) {
            // Hips at 0.9, shoulder 0.25 above them: the jump lifts the shoulder to the mouth.
            EXPECT_NEAR(jump.jumpHeight, 1.45f - 0.25f, 1e-4f);
            // The crouch goes down by a tenth of the actor's height, 1.5 / 10 = 0.15 below the
            // hips.
            EXPECT_NEAR(jump.lowestHeight, 0.9f - 0.15f, 1e-4f);
        }
    }
    // The height difference relative to the partner: (1.8 - 1.5) / 1.5 = 0.2.
    EXPECT_NEAR(BaseRigInteractionController::BendValue(1.8f, 1.5f, "t"), 0.2f, 1e-6f);
    // Heights of zero or NaN must give exactly 0. An infinity or NaN from the division would fail
    // this comparison, since NaN equals nothing.
    for (auto [own, partner] : {std::pair{1.5f, 0.0f}, std::pair{0.0f, 1.5f}, std::pair{0.0f, 0.0f}, std::pair{NAN, 1.0f}}) {
        EXPECT_EQ(BaseRigInteractionController::BendValue(own, partner, "t"), 0.0f) << own << " " << partner;
    }
}

TEST_F(InteractionControllersTest, CrouchJumpOfAScaledActorAwayFromTheOriginReachesThePartnersMouth) {
    // Twice the size, standing on a step 0.5 high, away from the origin: hips 2.3 high, the
    // shoulder 0.5 above them, 3 metres from toes to head.
    Humanoid big(scene, "Big", {3, 0.5f, -4}, 0, 1.5f);
    // Scaling the root after the bones are placed doubles their offsets but not the root's own
    // height, so the hips are at 0.5 + 2 * 0.9 = 2.3.
    big.root->GetTransform().SetLocalScale({2, 2, 2});
    engine::Transform* mouth = &scene.CreateObject("mouth", &b.root->GetTransform())->GetTransform();
    // A world position, so it does not matter that the mouth hangs from the other actor.
    mouth->SetPosition({3, 3.4f, -3});
    CrouchJump jump;
    jump.jumpConstraint = Part<engine::MultiParentConstraint>(big);
    jump.leftFootConstraint = Part<engine::TwoBoneIKConstraint>(big);
    jump.jumpTarget = &scene.CreateObject("jumpTarget")->GetTransform();
    jump.leftFootTarget = &scene.CreateObject("leftFootTarget")->GetTransform();
    // A constant weight of 1 makes the hips follow the target fully, and the straight position
    // curve makes height linear in progress.
    jump.jumpWeightCurve = engine::AnimationCurve::Polyline({{0, 1}, {1, 1}});
    jump.jumpPosCurve = engine::AnimationCurve::Polyline({{0, 0}, {1, 1}});
    // Constraints, targets and curves are assigned before this call; the foot target is already in
    // place when it returns.
    jump.Init(*big.animator);

    // The foot target: the foot's own frame applied to the offset, which grows with the actor.
    engine::Transform* foot = big.animator->GetBoneTransform(engine::HumanBodyBones::LeftFoot);
    ASSERT_NE(foot, nullptr);
    EXPECT_LT(Vector3::Distance(foot->Position(), {2.8f, 0.6f, -4}), 1e-4f);
    // The offset is (0, 0.1, -0.1) in the foot's frame and doubles with the scale: 0.6 + 0.2 = 0.8
    // and -4 - 0.2 = -4.2.
    EXPECT_LT(Vector3::Distance(jump.leftFootTarget.Get()->Position(), {2.8f, 0.8f, -4.2f}), 1e-4f);

    jump.Decide(*big.animator, -0.5f, AnimationUtilities::GetHeightEstimate(big.animator), mouth);
    ASSERT_TRUE(jump.shouldJump);
    engine::Transform* target = jump.jumpTarget.Get();
    EXPECT_LT(Vector3::Distance(target->Position(), {3, 2.3f - 0.3f, -4}), 1e-4f) << "crouched by a tenth of the height";
    jump.jumpConstraint.Get()->source = target;
    engine::Transform* hips = big.animator->GetBoneTransform(engine::HumanBodyBones::Hips);
    engine::Transform* shoulder = big.animator->GetBoneTransform(engine::HumanBodyBones::RightUpperArm);
    // The top is the mouth height less the scaled shoulder offset, 3.4 - 0.5 = 2.9, and half way
    // lies between 2.0 and 2.9. Only the height is taken from the mouth: x and z stay the actor's
    // own.
    for (auto [t, hipsHeight] : {std::pair{0.0f, 2.0f}, std::pair{0.5f, 2.45f}, std::pair{1.0f, 2.9f}}) {
        SCOPED_TRACE(t);
        jump.SetProgress(t);
        EXPECT_LT(Vector3::Distance(target->Position(), {3, hipsHeight, -4}), 1e-4f);
        // No engine loop runs in this test, so the constraint is solved by hand before the hips
        // are read.
        jump.jumpConstraint.Get()->Solve();
        EXPECT_LT(Vector3::Distance(hips->Position(), {3, hipsHeight, -4}), 1e-4f);
    }
    EXPECT_NEAR(shoulder->Position().y, mouth->Position().y, 1e-4f) << "the shoulder at the mouth at the top";
}

TEST_F(InteractionControllersTest, TheFirstMatchingEntryWinsAndOnlyItsLayerRuns) {
    const engine::Json json = engine::Json::parse(R"({
      "controllers": {"Wide": {"class": "RejectedKissInteraction"}, "Exact": {"class": "ForceChokeInteraction"},
                      "Other": {"class": "ForceChokeInteraction"}, "Broken": {"class": "NoSuchController"}},
      "entries": [{"stance": "any", "interaction": "lean", "role": "Actor", "modifier": "any", "controller": "Wide"},
                  {"stance": "StandingNormal", "interaction": "lean", "role": "Actor", "modifier": "none", "controller": "Exact"},
                  {"stance": "any", "interaction": "choke", "role": "any", "modifier": "any", "controller": "Other"},
                  {"stance": "any", "interaction": "oops", "role": "any", "modifier": "any", "controller": "Broken"}]})");
    // The fourth entry points at a controller whose class is unknown, so it is lost on loading
    // while the other three keep their order.
    auto data = InteractionsRigManagerData::FromJson(json);
    ASSERT_TRUE(data);
    ASSERT_EQ(data->Entries().size(), 3u) << "an entry without a known template is dropped";
    // Both lean entries match this request; the wildcard one wins because it is listed earlier,
    // not because it fits better.
    EXPECT_EQ(data->GetController(InteractionTypeData("StandingNormal", "lean", "Actor", "none"))->objectName, "Wide");
    EXPECT_EQ(data->GetController(InteractionTypeData("StandingNormal", "wave", "Actor", "none")), nullptr);
    EXPECT_EQ(InteractionsRigManagerData::FromJson(engine::Json::array()), nullptr);

    RenderTime::SetCurrentTimeMS(0);
    auto* manager = a.root->AddComponent<InteractionsRigManager>();
    manager->SetData(data);
    // Needs the data set first: it creates one controller and one layer for each kept entry, in
    // entry order, so layer 0 is the first lean entry and layer 2 the choke one. The layers start
    // inactive.
    manager->Init();
    ASSERT_EQ(manager->InnitedControllers().size(), 3u);
    ASSERT_EQ(manager->Builder()->Layers().size(), 3u);
    for (const engine::RigLayer& layer : manager->Builder()->Layers()) EXPECT_FALSE(layer.active);

    manager->Setup(b.root, 1000, "StandingNormal", "lean", "Actor", "none");
    EXPECT_TRUE(dynamic_cast<RejectedKissInteraction*>(manager->ActiveController()));
    EXPECT_TRUE(manager->Builder()->Layers()[0].active);
    // Called with no Cleanup in between, so Setup itself has to shut the running controller down.
    manager->Setup(b.root, 1000, "StandingNormal", "choke", "Target", "none");
    EXPECT_FALSE(manager->Builder()->Layers()[0].active) << "the first is cleaned up before the second starts";
    EXPECT_TRUE(manager->Builder()->Layers()[2].active);
    manager->Setup(b.root, 1000, "StandingNormal", "wave", "Actor", "none");
    EXPECT_TRUE(manager->IsSetup()) << "no entry: the clock still runs";
    EXPECT_FALSE(manager->ActiveController());
    for (const engine::RigLayer& layer : manager->Builder()->Layers()) EXPECT_FALSE(layer.active);
    manager->Cleanup();
    manager->Cleanup();  // every controller's clean-up, again, without harm
    EXPECT_FALSE(manager->IsSetup());
}

} // namespace
} // namespace qv
