/*
 * Plays fake commands through the animation manager and real engine animators, frame by frame, and
 * then checks the eye points that ActorData measures. In the first part a test registers actors,
 * hands a FakeCommand to the manager and steps the loop; the command drives the animator layers
 * while the fake components count what reaches them. The second part works without the manager: it
 * places or poses a figure and compares the measured point with the sum of its bone offsets.
 * Components must be on an actor before it is registered, because registration is where the
 * manager picks them up.
 */
#include "StageFakes.h"

#include "staging/ActorData.h"
#include "staging/ActorInfo.h"
#include "staging/AnimationManager.h"
#include "staging/IAdditiveAnimation.h"
#include "speech/IFacialAnimation.h"
#include "staging/IInteractionsManager.h"
#include "staging/ILookAtAnimation.h"

#include "animation/AnimationUtilities.h"
#include "engine/Animator.h"
#include "engine/AnimatorController.h"
#include "engine/Avatar.h"
#include "engine/FrameStepper.h"
#include "engine/Log.h"
#include "engine/Loop.h"
#include "engine/Routine.h"
#include "manuscript/RenderTime.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using engine::Vector3;

namespace qv::test {
namespace {

// The gaze command is the character animation subsystem's and the stage only passes it on, so a
// handle that is never looked into will do.
LookatCommandPtr GazeHandle() {
    // The handle shares ownership of the int and merely carries its address under another type, so
    // it must not be dereferenced. Each live handle has its own address, which lets tests tell
    // handles apart by comparing pointers.
    auto holder = std::make_shared<int>(0);
    return LookatCommandPtr(holder, reinterpret_cast<LookatBase*>(holder.get()));
}

// These names come from the same builder the program uses, while some tests below spell them out
// and so pin the format: this one becomes "DialogueStandingNormal.talk".
const std::string TALK = AnimationUtilities::BuildStateInfo(AnimationType::Dialogue, "talk", "StandingNormal",
                                                            InteractionAnimationType::Null, false);
const std::string NOD = AnimationUtilities::BuildStateInfo(AnimationType::Dialogue, "nod", "StandingNormal",
                                                           InteractionAnimationType::Null, false);
const std::string REST = AnimationUtilities::BuildStateInfo(AnimationType::Idle, "rest", "StandingNormal",
                                                            InteractionAnimationType::Null, false);
// The role and the mirror flag end up as suffixes: "InteractionStandingNormal.hug_target_mirror".
const std::string HUG = AnimationUtilities::BuildStateInfo(AnimationType::Interaction, "hug", "StandingNormal",
                                                           InteractionAnimationType::Target, true);
constexpr const char* EMPTY = "EmptyState";

// Eight layers by the actor conventions: 0 and 1 body, 2 spare, 3 and 4 gaze, 5 and 6 additive,
// 7 walking legs. Every body state is two seconds long.
std::shared_ptr<engine::AnimatorController> ActorController() {
    // A single key holds the hips at one x for the whole clip, and each clip gets a different x,
    // from 0 for "still" to 6 for "breathe".
    auto clip = [](const char* name, float hips) {
        return engine::Json{{"name", name}, {"length", 2}, {"loop", true},
                            {"curves", {{{"path", "Hips"}, {"property", "localPosition.x"}, {"keys", {{0, hips}}}}}}};
    };
    auto state = [](const std::string& name, const char* clipName) { return engine::Json{{"name", name}, {"clip", clipName}}; };
    engine::Json body = engine::Json::array({state(EMPTY, "still"), state("walking", "walk"), state(TALK, "talk"),
                                             state(NOD, "nod"), state(REST, "rest"), state(HUG, "hug")});
    engine::Json layers = engine::Json::array();
    const char* names[] = {"Body", "Upper", "Spare", "GazeA", "GazeB", "AddA", "AddB", "Legs"};
    for (int i = 0; i < 8; ++i) {
        // Every layer but the first starts at weight 0, so a weight of 1 found later on the
        // additive or leg layers shows that something raised it.
        engine::Json layer = {{"name", names[i]}, {"weight", i == 0 ? 1.0 : 0.0}, {"defaultState", EMPTY}};
        if (i <= 1) {
            // Both body layers carry the same states, because commands play one state name on
            // layer 0 and on layer 1.
            layer["states"] = body;
        } else if (i == 5 || i == 6) {
            layer["states"] = {state(EMPTY, "still"), state("breathe", "breathe")};
        } else if (i == 7) {
            layer["states"] = {state(EMPTY, "still"), state("walking", "walk")};
        } else {
            layer["states"] = {state(EMPTY, "still")};
        }
        layers.push_back(layer);
    }
    engine::Json json = {{"name", "actor"},
                         {"clips", {clip("still", 0), clip("walk", 1), clip("talk", 2), clip("nod", 3), clip("rest", 4),
                                    clip("hug", 5), clip("breathe", 6)}},
                         {"layers", layers}};
    return engine::AnimatorController::FromJson(json);
}

// Keeps the speed it is given so a test can compare it with the animator's; facial clips are
// ignored.
class FakeFace : public IFacialAnimation {
public:
    float speed = 0.0f;
    void SetSpeed(float value) override { speed = value; }
    void PlayFacialAnimation(const std::shared_ptr<IFacialAnimationClip>&, bool, std::int32_t, std::int32_t) override {}
    void StopFacialAnimation(const std::shared_ptr<IFacialAnimationClip>&) override {}
};

// Notes each gaze command in order, null ones included. A test sets looking by hand, since
// triggering a command doesn't change it here, and the running command is reported only while
// looking is true.
class FakeGaze : public engine::Component, public ILookAtAnimation {
public:
    std::vector<LookatCommandPtr> triggered;
    bool looking = false;
    LookatCommandPtr running = GazeHandle();
    void TriggerLookat(const LookatCommandPtr& command) override { triggered.push_back(command); }
    bool IsLooking() const override { return looking; }
    LookatCommandPtr LookatCommand() const override { return looking ? running : nullptr; }
};

class FakeAdditive : public engine::Component, public IAdditiveAnimation {
public:
    void EnableAdditiveAnimation(engine::Animator* animator) override {
        for (int layer : {5, 6}) {
            animator->SetLayerWeight(layer, 1.0f);
            // A layer that already breathes is left alone, so a new command doesn't restart the
            // breathing.
            if (!animator->GetCurrentAnimatorStateInfo(layer).IsName("breathe")) animator->Play("breathe", layer, 0.1f);
        }
    }
};

class FakeInteractions : public engine::Component, public IInteractionsManager {
public:
    int cleanups = 0;
    void Cleanup() override { ++cleanups; }
};

// The three command kinds as the character animation subsystem plays them, reduced to what
// reaches the animator layers.
class FakeCommand : public IAnimationCommand {
public:
    // Interaction takes the whole figure, Idle shares it with walking right away, and Dialogue
    // hands over to walking once its own state has been reached.
    enum class Kind { Idle, Dialogue, Interaction };
    FakeCommand(Kind kind, std::string state, float offset, std::string targetState = {})
        : kind(kind), state(std::move(state)), offset(offset), targetState(std::move(targetState)) {}

    const std::string& State() const override { return state; }
    bool DoTransition() const override { return doTransition; }
    void EnableTransition(bool toggle) override { doTransition = toggle; }
    // A moved camera rules out the cross-fade, and finding the actor already in this state marks
    // the command as a resume. The resume flag is set but not cleared again, so tests use a fresh
    // command for each play.
    void Prepare(ActorInfo& actor, const MetaInfoItem*, bool cameraMoved) override {
        doTransition = !cameraMoved;
        if (actor.AnimState == state) resume = true;
    }
    void SetLookatOnFacialAnimation(const LookatCommandPtr& lookat) override { eyesOn = lookat; }

    // The actor is taken by value, so the coroutine holds its own share of the record while it is
    // suspended between frames.
    engine::Routine Execute(std::shared_ptr<ActorInfo> actor, const MetaInfoItem*) override {
        engine::Animator* anim = actor->Anim.Get();
        ++started;
        if (kind == Kind::Interaction) {
            anim->Play(state, 0, offset);
            // The other layers are emptied so that gestures, breathing and walking legs don't lie
            // over the interaction.
            for (int layer = 1; layer < anim->LayerCount(); ++layer) anim->Play(EMPTY, layer, offset);
        } else {
            actor->TriggerAdditiveAnimations(anim);
            actor->TriggerWalkingLowerBody(anim);
            // On a resume the body layers are left as they are; playing the state again would jump
            // back to the offset.
            if (!resume) {
                for (int layer : {0, 1}) {
                    if (doTransition) {
                        // The 0.5 is a share of the state's length: with states two seconds long
                        // the fade takes one second.
                        anim->CrossFade(state, 0.5f, layer, offset);
                    } else {
                        anim->Play(state, layer, offset);
                    }
                }
            }
            // An idle gives the lower body layer to walking at once, after the rest state was
            // requested on both layers, so the gesture remains on layer 1.
            if (kind == Kind::Idle) actor->TriggerWalkingUpperBody(anim, "", false);
        }
        // During a cross-fade the old state still counts as current. Waiting until this one has
        // arrived keeps the handover from cutting the fade short.
        if (kind == Kind::Dialogue) {
            while (!anim->GetCurrentAnimatorStateInfo(0).IsName(state)) co_await engine::NextFrame{};
            actor->TriggerWalkingUpperBody(anim, targetState, true);
            // Recorded after the handover, so that the actor's stored state names what the upper
            // body is moving to and a later command can compare against it.
            if (!targetState.empty()) actor->StoreState(targetState);
        }
        for (;;) {  // runs until the next command stops it
            // The count goes up once a frame while the routine runs, so a count that stands still
            // tells a test that the command was ended.
            ++frames;
            co_await engine::NextFrame{};
        }
    }

    engine::Routine SetPreview(std::shared_ptr<ActorInfo> actor, const MetaInfoItem*) override {
        // The animator has to run for one frame for the requested state to take effect; switching
        // it off afterwards holds that pose.
        actor->Anim->SetEnabled(true);
        for (int layer : {0, 1}) actor->Anim->Play(state, layer, offset);
        ++previews;
        co_await engine::NextFrame{};
        actor->Anim->SetEnabled(false);
    }

    Kind kind;
    std::string state;
    float offset;
    std::string targetState;
    bool doTransition = false;
    bool resume = false;
    // Null until a gaze command is passed on, which is how a test sees whether the eyes were given
    // something to follow.
    LookatCommandPtr eyesOn;
    int started = 0;
    int frames = 0;
    int previews = 0;
};

std::shared_ptr<FakeCommand> Dialogue(float offset = 0.0f, std::string target = {}) {
    return std::make_shared<FakeCommand>(FakeCommand::Kind::Dialogue, TALK, offset, std::move(target));
}

class ActorsOnStageTest : public ::testing::Test {
protected:
    void SetUp() override {
        controller = ActorController();
        ASSERT_TRUE(controller);
        manager = scene.CreateObject("AnimationManager")->AddComponent<AnimationManager>();
        // The clock is static and outlives a test, so a time left by an earlier one would show up
        // in the stamps.
        RenderTime::SetCurrentTimeMS(0);
    }

    engine::Object* MakeActor(const char* name) {
        engine::Object* actor = scene.CreateObject(name);
        // The clips' curves address a child called "Hips", so the actor needs one for them to
        // move.
        scene.CreateObject("Hips", &actor->GetTransform());
        auto* animator = actor->AddComponent<engine::Animator>();
        animator->SetController(controller);
        // face and gaze point at the actor made last; a test with two actors has to fetch the
        // first one's components itself.
        face = actor->AddComponent<FakeFace>();
        gaze = actor->AddComponent<FakeGaze>();
        actor->AddComponent<FakeAdditive>();
        return actor;
    }

    engine::Animator* AnimOf(engine::Object* actor) { return actor->GetComponent<engine::Animator>(); }

    // Looks at the current state only: during a cross-fade that is still the old one, and the new
    // one is found through GetNextAnimatorStateInfo.
    static bool InState(engine::Animator* anim, int layer, const std::string& state) {
        return anim->GetCurrentAnimatorStateInfo(layer).IsName(state);
    }

    // The loop takes the scene and the stepper takes the loop, so this order builds each before
    // its user and destroys it after.
    engine::Scene scene;
    engine::Loop loop{scene};
    engine::FrameStepper stepper{loop};
    std::shared_ptr<engine::AnimatorController> controller;
    AnimationManager* manager = nullptr;
    FakeFace* face = nullptr;
    FakeGaze* gaze = nullptr;
};

TEST_F(ActorsOnStageTest, ManagerIsTheInstanceWhileItLives) {
    EXPECT_EQ(AnimationManager::Instance(), manager);
    // Destroyed on the spot, because no frame is stepped before the next line expects the instance
    // to be gone.
    scene.DestroyImmediate(&manager->GetObject());
    EXPECT_EQ(AnimationManager::Instance(), nullptr);
}

TEST_F(ActorsOnStageTest, FirstRegistrationOfAnIdStays) {
    engine::Object* first = MakeActor("Ann");
    engine::Object* second = MakeActor("Other");
    manager->AssignActor(first, "ann", "StandingNormal", false, 0.0f);
    // The second registration is dropped as a whole: object, stance and walking flag all stay
    // those of the first.
    manager->AssignActor(second, "ann", "SittingNormal", true, 0.5f);
    auto info = manager->GetActor("ann");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->Actor, first);
    EXPECT_EQ(info->Stance, "StandingNormal");
    EXPECT_FALSE(info->IsWalking);
    EXPECT_EQ(manager->Actors().size(), 1u);
    EXPECT_FALSE(AnimOf(first)->Enabled());  // until a command plays
    EXPECT_FALSE(AnimOf(first)->ApplyRootMotion());
    EXPECT_EQ(info->FacialAnimationComponent, first->GetComponent<FakeFace>());
    EXPECT_EQ(info->LookatComponent, first->GetComponent<FakeGaze>());

    // Clearing frees the id, so the object refused above can now take it.
    manager->ClearActors();
    EXPECT_EQ(manager->GetActor("ann"), nullptr);
    manager->AssignActor(second, "ann", "SittingNormal", true, 0.5f);
    EXPECT_EQ(manager->GetActor("ann")->Stance, "SittingNormal");
}

TEST_F(ActorsOnStageTest, AnActorDestroyedWhileRegisteredIsSkipped) {
    engine::Object* ann = MakeActor("Ann");
    engine::Object* bob = MakeActor("Bob");
    manager->AssignActor(ann, "ann", "StandingNormal", false, 0.0f);
    manager->AssignActor(bob, "bob", "StandingNormal", false, 0.0f);
    // Playback is switched on so that the clock stamping after each frame runs over the registered
    // actors, the destroyed one included.
    manager->StartPlaying();
    manager->PlayAnimation("ann", Dialogue(), nullptr, nullptr, true);
    auto bobs = Dialogue();
    manager->PlayAnimation("bob", bobs, nullptr, nullptr, true);
    stepper.Step(1);

    scene.Destroy(ann);
    // Past the frame its memory goes, with the manager's frame and late frame updates running.
    stepper.Step(3);
    // The record itself stays registered; what goes empty are its references to the object and the
    // components.
    auto info = manager->GetActor("ann");
    ASSERT_TRUE(info);
    EXPECT_FALSE(info->Actor);
    EXPECT_FALSE(info->Anim);
    EXPECT_FALSE(info->FacialAnimationComponent);
    EXPECT_FALSE(info->LookatComponent);
    EXPECT_FALSE(info->AdditiveAnimationComponent);
    // Commands for the gone actor and the cleanup pass find nothing to touch.
    manager->PlayAnimation("ann", Dialogue(), GazeHandle(), nullptr, true);
    manager->PlayPreview("ann", Dialogue(), nullptr);
    manager->PrepareCharsForOrientation();
    // Taken after the calls for the gone actor, so the growth checked next shows that they didn't
    // stop Bob's command.
    const int bobFrames = bobs->frames;
    stepper.Step(2);
    EXPECT_GT(bobs->frames, bobFrames) << "the other actor plays on";
    EXPECT_TRUE(AnimOf(bob)->Enabled());
}

TEST_F(ActorsOnStageTest, DialogueCommandPlaysOnBothBodyLayers) {
    engine::Object* actor = MakeActor("Ann");
    manager->AssignActor(actor, "ann", "StandingNormal", false, 0.0f);
    // Set before the command is played, and expected on both the animator and the face so that
    // body and mouth keep the same pace.
    manager->Speed = 1.25f;
    auto command = Dialogue(0.5f);
    // The last argument says the camera moved, which rules out a cross-fade, so one frame is
    // enough for the state to be current.
    manager->PlayAnimation("ann", command, nullptr, nullptr, true);
    stepper.Step(1);
    engine::Animator* anim = AnimOf(actor);
    EXPECT_TRUE(anim->Enabled());
    EXPECT_FLOAT_EQ(anim->Speed(), 1.25f);
    EXPECT_FLOAT_EQ(face->speed, 1.25f);
    for (int layer : {0, 1}) EXPECT_TRUE(InState(anim, layer, "DialogueStandingNormal.talk")) << layer;
    EXPECT_TRUE(InState(anim, 7, EMPTY));  // a standing actor does not walk
    EXPECT_TRUE(InState(anim, 5, "breathe"));
    EXPECT_TRUE(InState(anim, 6, "breathe"));
    EXPECT_FLOAT_EQ(anim->GetLayerWeight(5), 1.0f);
    auto info = manager->GetActor("ann");
    EXPECT_EQ(info->AnimState, "DialogueStandingNormal.talk");
    EXPECT_EQ(info->ActiveCommand, command);
}

TEST_F(ActorsOnStageTest, IdleAndInteractionCommandsUseTheirLayers) {
    engine::Object* actor = MakeActor("Ann");
    manager->AssignActor(actor, "ann", "StandingNormal", false, 0.0f);
    engine::Animator* anim = AnimOf(actor);

    manager->PlayAnimation("ann", std::make_shared<FakeCommand>(FakeCommand::Kind::Idle, REST, 0.0f), nullptr, nullptr, true);
    stepper.Step(1);
    EXPECT_TRUE(InState(anim, 0, "IdleStandingNormal.rest"));
    EXPECT_TRUE(InState(anim, 1, "IdleStandingNormal.rest"));

    // Follows directly on the idle, so the loop below also shows that breathing, started by that
    // idle, is cleared from layers 5 and 6.
    manager->PlayAnimation("ann", std::make_shared<FakeCommand>(FakeCommand::Kind::Interaction, HUG, 0.0f), nullptr,
                           nullptr, true);
    stepper.Step(1);
    EXPECT_TRUE(InState(anim, 0, "InteractionStandingNormal.hug_target_mirror"));
    for (int layer = 1; layer < anim->LayerCount(); ++layer) EXPECT_TRUE(InState(anim, layer, EMPTY)) << layer;
    EXPECT_EQ(manager->GetActor("ann")->AnimState, "InteractionStandingNormal.hug_target_mirror");
}

TEST_F(ActorsOnStageTest, WalkingActorWalksOnLegsAndBodyFromHalfItsOffset) {
    engine::Object* actor = MakeActor("Ann");
    manager->AssignActor(actor, "ann", "StandingNormal", true, 0.5f);
    // Half of the registered 0.5, and the point in the walk cycle from which both the legs and the
    // body are expected to start.
    EXPECT_FLOAT_EQ(manager->GetActor("ann")->WalkingOffset(), 0.25f);
    manager->PlayAnimation("ann", std::make_shared<FakeCommand>(FakeCommand::Kind::Idle, REST, 0.0f), nullptr, nullptr, true);
    engine::Animator* anim = AnimOf(actor);
    anim->Update(0.0f);  // the requests take effect, no time passes
    EXPECT_FLOAT_EQ(anim->GetLayerWeight(7), 1.0f);
    for (int layer : {7, 0}) {
        EXPECT_TRUE(InState(anim, layer, "walking")) << layer;
        EXPECT_NEAR(anim->GetCurrentAnimatorStateInfo(layer).normalizedTime, 0.25f, 1e-5f) << layer;
    }
    EXPECT_TRUE(InState(anim, 1, "IdleStandingNormal.rest"));  // the gesture stays on the upper body
}

TEST_F(ActorsOnStageTest, WalkingDialogueHandsTheUpperBodyToItsTargetState) {
    engine::Object* actor = MakeActor("Ann");
    manager->AssignActor(actor, "ann", "StandingNormal", true, 0.0f);
    manager->PlayAnimation("ann", Dialogue(0.0f, NOD), nullptr, nullptr, true);
    stepper.Step(3);
    engine::Animator* anim = AnimOf(actor);
    EXPECT_TRUE(InState(anim, 7, "walking"));
    // The handover may still be fading or already be finished after three frames, so either the
    // next or the current state is accepted.
    EXPECT_TRUE(anim->GetNextAnimatorStateInfo(0).IsName("walking") || InState(anim, 0, "walking"));
    EXPECT_TRUE(anim->GetNextAnimatorStateInfo(1).IsName(NOD) || InState(anim, 1, NOD));
    // The stored state is the target, not the talk state the command was made with.
    EXPECT_EQ(manager->GetActor("ann")->AnimState, NOD);
}

// selected is the index playback starts from, current the one playing now; crossFades is the
// expected outcome.
struct FadeCase {
    std::int32_t selected;
    std::int32_t current;
    bool cameraMoved;
    bool crossFades;
};

TEST_F(ActorsOnStageTest, CrossFadeOnlyWhenTheCameraStaysAndNotAtTheStartIndex) {
    engine::Object* actor = MakeActor("Ann");
    manager->AssignActor(actor, "ann", "StandingNormal", false, 0.0f);
    // A fade needs both an unmoved camera and an index other than the start: 0 and 3 without a
    // move fade, 0 and 0 don't. The last row, 2 and 5, shows that the start need not be 0.
    for (const FadeCase& c : {FadeCase{0, 0, false, false}, FadeCase{0, 0, true, false}, FadeCase{0, 3, false, true},
                              FadeCase{0, 3, true, false}, FadeCase{2, 5, false, true}}) {
        manager->SetSelectedInstructionIndex(c.selected);
        manager->SetCurrentlyPlayingInstructionIndex(c.current);
        auto command = Dialogue();
        manager->PlayAnimation("ann", command, nullptr, nullptr, c.cameraMoved);
        // Read without stepping a frame, since the choice is already made when PlayAnimation
        // returns.
        EXPECT_EQ(command->DoTransition(), c.crossFades) << c.selected << " " << c.current << " " << c.cameraMoved;
    }
}

TEST_F(ActorsOnStageTest, NextCommandEndsThePreviousOnTheFacePlayer) {
    engine::Object* actor = MakeActor("Ann");
    manager->AssignActor(actor, "ann", "StandingNormal", false, 0.0f);
    auto first = std::make_shared<FakeCommand>(FakeCommand::Kind::Idle, REST, 0.0f);
    manager->PlayAnimation("ann", first, nullptr, nullptr, true);
    stepper.Step(3);
    const int framesBefore = first->frames;
    // Makes sure the first command really ran for several frames; otherwise an unchanged count
    // below would prove nothing.
    EXPECT_GT(framesBefore, 1);
    auto second = Dialogue();
    manager->PlayAnimation("ann", second, nullptr, nullptr, true);
    stepper.Step(3);
    EXPECT_EQ(first->frames, framesBefore);
    EXPECT_GT(second->frames, 0);
    // The same state again resumes instead of restarting.
    auto third = Dialogue();
    // The second command left the actor in the talk state, so a third one with the same state
    // finds it there and is marked as a resume.
    manager->PlayAnimation("ann", third, nullptr, nullptr, false);
    EXPECT_TRUE(third->resume);
}

TEST_F(ActorsOnStageTest, GazeCommandGoesToTheGazePlayerAndTheEyes) {
    engine::Object* actor = MakeActor("Ann");
    manager->AssignActor(actor, "ann", "StandingNormal", false, 0.0f);
    auto gazeCommand = GazeHandle();
    auto command = Dialogue();
    manager->PlayAnimation("ann", command, gazeCommand, nullptr, true);
    ASSERT_EQ(gaze->triggered.size(), 1u);
    EXPECT_EQ(gaze->triggered[0], gazeCommand);
    // Although a gaze command was triggered, the fake still reports that it isn't looking, so the
    // eyes get nothing.
    EXPECT_EQ(command->eyesOn, nullptr);  // not looking: the eyes stay

    gaze->looking = true;
    auto next = Dialogue();
    manager->PlayAnimation("ann", next, nullptr, nullptr, true);
    // The gaze player is told about a missing gaze command too, as null, while the eyes follow the
    // gaze that is still running.
    EXPECT_EQ(gaze->triggered.back(), nullptr);
    EXPECT_EQ(next->eyesOn, gaze->running);
}

TEST_F(ActorsOnStageTest, UnregisteredIdsAreIgnored) {
    auto command = Dialogue();
    manager->PlayAnimation("nobody", command, nullptr, nullptr, true);
    manager->PlayPreview("nobody", command, nullptr);
    // Neither routine may start for an id without an actor, neither the playing one nor the
    // preview.
    EXPECT_EQ(command->started, 0);
    EXPECT_EQ(command->previews, 0);
}

TEST_F(ActorsOnStageTest, PreviewIsIgnoredWhilePlaying) {
    engine::Object* actor = MakeActor("Ann");
    manager->AssignActor(actor, "ann", "StandingNormal", false, 0.0f);
    manager->StartPlaying();
    auto preview = Dialogue(0.5f);
    manager->PlayPreview("ann", preview, nullptr);
    EXPECT_EQ(preview->previews, 0);
    // The refused preview doesn't become the active command either, so playback keeps its own
    // bookkeeping.
    EXPECT_EQ(manager->GetActor("ann")->ActiveCommand, nullptr);

    manager->StopPlaying();
    manager->PlayPreview("ann", preview, nullptr);
    // The first frame shows the pose and a further one lets the preview routine switch the
    // animator off again.
    stepper.Step(2);
    EXPECT_EQ(preview->previews, 1);
    auto info = manager->GetActor("ann");
    // The previewed state is not recorded as the actor's state. A talk command played next
    // therefore starts afresh and isn't taken for a resume of the held pose.
    EXPECT_EQ(info->AnimState, "NoState");
    EXPECT_EQ(info->ActiveCommand, preview);
    EXPECT_TRUE(InState(AnimOf(actor), 0, TALK));
    EXPECT_FALSE(AnimOf(actor)->Enabled());  // the pose is held
}

TEST_F(ActorsOnStageTest, ClockIsStampedAfterFramesOnlyWhilePlaying) {
    engine::Object* actor = MakeActor("Ann");
    manager->AssignActor(actor, "ann", "StandingNormal", false, 0.0f);
    auto info = manager->GetActor("ann");
    RenderTime::SetCurrentTimeMS(1234);
    stepper.Step(1);
    // A frame has passed at 1234 ms, but without playback the stamp keeps its initial 0.
    EXPECT_EQ(info->PreviousTimeMS(), 0);

    manager->PlayAnimation("ann", Dialogue(), nullptr, nullptr, true);  // a command stamps it anyway
    EXPECT_EQ(info->PreviousTimeMS(), 1234);

    RenderTime::SetCurrentTimeMS(2000);
    manager->StartPlaying();
    stepper.Step(1);
    EXPECT_EQ(info->PreviousTimeMS(), 2000);
    manager->StopPlaying();
    RenderTime::SetCurrentTimeMS(3000);
    stepper.Step(1);
    // Playback had stopped before the clock went to 3000, so the last stamp stays at 2000.
    EXPECT_EQ(info->PreviousTimeMS(), 2000);
}

TEST_F(ActorsOnStageTest, TransitionFlagFollowsTheBodyLayer) {
    engine::Object* actor = MakeActor("Ann");
    manager->AssignActor(actor, "ann", "StandingNormal", false, 0.0f);
    // An index other than the start index, together with the unmoved camera below, is what allows
    // the cross-fade this test needs.
    manager->SetCurrentlyPlayingInstructionIndex(1);
    manager->PlayAnimation("ann", Dialogue(), nullptr, nullptr, false);  // cross-fades over a second
    stepper.Step(3);
    EXPECT_TRUE(manager->GetActor("ann")->IsInTransition);
    // Three frames lie within the one-second fade; forty more carry the animator past its end.
    stepper.Step(40);
    EXPECT_FALSE(manager->GetActor("ann")->IsInTransition);
}

TEST_F(ActorsOnStageTest, OrientationCleanupReachesInteractionDrivers) {
    engine::Object* withRig = MakeActor("Ann");
    auto* rig = withRig->AddComponent<FakeInteractions>();
    // Bob has no interaction driver, so the cleanup must also get past an actor without one.
    engine::Object* without = MakeActor("Bob");
    manager->AssignActor(withRig, "ann", "StandingNormal", false, 0.0f);
    manager->AssignActor(without, "bob", "StandingNormal", false, 0.0f);
    // Created before the call, as it has to be listening when the message is logged.
    engine::LogCapture capture;
    manager->PrepareCharsForOrientation();
    EXPECT_EQ(rig->cleanups, 1);
    EXPECT_TRUE(capture.Contains("Cleanup from manager!"));
}

// ---- eye points and centres of mass --------------------------------------------------------

struct MassCase {
    const char* stance;
    // Measured upward from the object's position, not from the ground: at y = 0.5 a height of 1.4
    // gives 1.9.
    float height;
};

TEST(ActorDataTest, OwnCharacterAimsAtHeadHeightOfItsStance) {
    engine::Scene scene;
    engine::Object* object = scene.CreateObject("Ann");
    ActorData actor(engine::Json{{"id", "ann"}}, engine::Json{{"id", "sofa"}}, nullptr, object, QCDCharacterType::Quorvane);
    EXPECT_EQ(actor.ActorID, "ann");
    EXPECT_EQ(actor.LocationID, "sofa");
    // The sitting stances differ, 1.4 on a bed against 1.1 on a chair or table, while lying gets
    // the same 1.5 as standing.
    for (const MassCase& c : {MassCase{"SittingBed", 1.4f}, MassCase{"SittingNormal", 1.1f}, MassCase{"SittingTable", 1.1f},
                              MassCase{"StandingNormal", 1.5f}, MassCase{"LyingNormal", 1.5f}}) {
        actor.Stance = c.stance;
        object->GetTransform().SetPosition({2.0f, 0.5f, -1.0f});
        ExpectNear(actor.GetAveragedEyePosition(), {2.0f, 0.5f + c.height, -1.0f});
        object->GetTransform().SetPosition({-3.0f, 0.0f, 4.0f});  // measured anew every time
        ExpectNear(actor.CalculateCenterOfMass(), {-3.0f, c.height, 4.0f});
    }
}

TEST(ActorDataTest, YOffsetIsMinusTheFeetHeight) {
    auto instance = std::make_shared<FakeActorInstance>();
    instance->feetHeight = 0.07f;
    // No scene object is given, so the offset has to come from the instance's feet height alone.
    ActorData actor(engine::Json::object(), engine::Json::object(), instance, nullptr, QCDCharacterType::Dovina);
    EXPECT_FLOAT_EQ(actor.GetYOffset(), -0.07f);
}

// An avatar skeleton: Hips carries the body up (1.0 standing, 0.55 seated); the eyes sit 0.7
// above the hips, the toes 0.95 below. The human bone map names head, toes and eyes.
class AvatarEyesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The first candidate names a bone the skeleton lacks, so the lookup has to go on to the
        // second to find the left eye.
        bindings.bound[{QCDCharacterType::Dovina, ActorData::LEFT_EYE_JOINT}] = {"NoSuchBone", "eye_l"};
        bindings.bound[{QCDCharacterType::Dovina, ActorData::RIGHT_EYE_JOINT}] = {"eye_r"};

        root = scene.CreateObject("Avatar");
        // Set away from the origin so that a point measured in local instead of world space would
        // fail the comparisons.
        root->GetTransform().SetPosition({2.0f, 0.0f, 3.0f});
        auto child = [this](const char* name, engine::Object* parent, Vector3 local) {
            engine::Object* o = scene.CreateObject(name, &parent->GetTransform());
            o->GetTransform().SetLocalPosition(local);
            return o;
        };
        engine::Object* hips = child("Hips", root, {0, 1.0f, 0});
        engine::Object* head = child("Head", hips, {0, 0.6f, 0});
        child("eye_l", head, {-0.03f, 0.1f, 0.08f});
        child("eye_r", head, {0.03f, 0.1f, 0.08f});
        child("LeftToes", hips, {0, -0.95f, 0.1f});

        engine::HumanDescription description;
        description.human = {{"Hips", "Hips"}, {"Head", "Head"}, {"LeftToes", "LeftToes"}, {"LeftEye", "eye_l"},
                             {"RightEye", "eye_r"}};
        auto avatar = engine::Avatar::BuildHumanAvatar("avatar", description);
        ASSERT_TRUE(avatar && avatar->IsValid());

        // Each pose only sets the height of the hips; head, eyes and toes hang from them and move
        // along.
        auto pose = [](const char* name, float hipsHeight) {
            return engine::Json{{"name", name},
                                {"curves", {{{"path", "Hips"}, {"property", "localPosition.y"}, {"keys", {{0, hipsHeight}}}}}}};
        };
        engine::Json json = {
            {"name", "avatar"},
            {"clips", {pose("stand", 1.0f), pose("sit", 0.55f)}},
            {"layers", {{{"name", "Body"}, {"defaultState", "DialogueStandingNormal.neutral"},
                         {"states", {{{"name", "DialogueStandingNormal.neutral"}, {"clip", "stand"}},
                                     {{"name", "DialogueSittingNormal.neutral"}, {"clip", "sit"}}}}}}}};
        animator = root->AddComponent<engine::Animator>();
        animator->SetAvatar(avatar);
        animator->SetController(engine::AnimatorController::FromJson(json));
        // Starts disabled, and the instance starts hidden, so that tests can see whether a
        // measurement puts both back.
        animator->SetEnabled(false);

        instance = std::make_shared<FakeActorInstance>();
        instance->active = false;
        // The avatar's height: head above toes as posed when asked.
        instance->heightValue = [this] { return AnimationUtilities::GetHeightEstimate(animator); };
    }

    ActorData Avatar(const char* stance) {
        ActorData actor(engine::Json{{"id", "ava"}}, engine::Json::object(), instance, root, QCDCharacterType::Dovina);
        actor.Stance = stance;
        return actor;
    }

    engine::Scene scene;
    MapFaceRigBindings bindings;
    engine::Object* root = nullptr;
    engine::Animator* animator = nullptr;
    std::shared_ptr<FakeActorInstance> instance;
};

TEST_F(AvatarEyesTest, EyePointIsTheMidpointOfTheEyesInTheStancePose) {
    ActorData actor = Avatar("SittingNormal");
    // Hips 0.55, head 0.6 and eyes 0.1 add up to y = 1.25. The eyes' x offsets of -0.03 and 0.03
    // cancel out, which leaves the root's 2.0, and z is 3 + 0.08.
    ExpectNear(actor.GetAveragedEyePosition(), {2.0f, 1.25f, 3.08f});
    EXPECT_FALSE(instance->active);  // hidden again after the measurement
    // Two changes of visibility: shown for the measurement and hidden after it.
    EXPECT_EQ(instance->showCount, 2);
    EXPECT_FALSE(animator->Enabled());
}

TEST_F(AvatarEyesTest, StandingAvatarAimsAtItsStandingEyes) {
    ActorData actor = Avatar("StandingNormal");
    // The same sum with the hips at 1.0: 1.0 + 0.6 + 0.1 = 1.7.
    ExpectNear(actor.GetAveragedEyePosition(), {2.0f, 1.7f, 3.08f});
}

TEST_F(AvatarEyesTest, MissingStancePoseLowersThePointByTheHeight) {
    // Head 1.6 above the ground, toes 0.05: height value 1.55 in the standing pose.
    struct Row {
        const char* stance;
        float y;
    };
    // The controller has no state for these stances, so the standing eye height of 1.7 is the
    // base. SittingBed takes off 0.05 of the height, giving about 1.62, SittingGround takes off
    // 0.4, giving 1.08, and StandingTable takes off nothing.
    for (const Row& row : {Row{"SittingBed", 1.7f - 0.05f * 1.55f}, Row{"SittingGround", 1.7f - 0.4f * 1.55f},
                           Row{"StandingTable", 1.7f}}) {
        ActorData actor = Avatar(row.stance);
        EXPECT_NEAR(actor.GetAveragedEyePosition().y, row.y, 1e-4f) << row.stance;
    }
}

TEST_F(AvatarEyesTest, MeasuredOnceThenKept) {
    ActorData actor = Avatar("SittingNormal");
    const Vector3 first = actor.GetAveragedEyePosition();
    actor.Stance = "StandingNormal";
    root->GetTransform().SetPosition({9.0f, 0.0f, 9.0f});
    // Neither the new stance nor the new place changes the point, unlike the character in
    // ActorDataTest, which is measured again on each call.
    ExpectNear(actor.GetAveragedEyePosition(), first);
    ExpectNear(actor.CachedEyePosition(), first);
}

TEST_F(AvatarEyesTest, SkeletonWithoutEyesAimsAtHeadHeightAndTriesAgain) {
    // The left eye can still be found; one missing eye is enough to give up the midpoint and use
    // 1.5 above the root.
    bindings.bound[{QCDCharacterType::Dovina, ActorData::RIGHT_EYE_JOINT}] = {"gone"};
    ActorData actor = Avatar("StandingNormal");
    ExpectNear(actor.GetAveragedEyePosition(), {2.0f, 1.5f, 3.0f});
    // The fallback isn't cached. The stored point stays zero, which stands for not measured, so a
    // later call can try again.
    EXPECT_TRUE(actor.CachedEyePosition() == Vector3::Zero());
}

TEST_F(AvatarEyesTest, PosingShowsAHiddenInstanceAndRestoresIt) {
    // The returned action puts back the visibility and the animator's enabled flag, so the caller
    // has to run it once done with the pose.
    auto restore = ActorData::PoseActor("neutral", "SittingNormal", animator, instance.get());
    EXPECT_TRUE(instance->active);
    EXPECT_TRUE(animator->Enabled());
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("DialogueSittingNormal.neutral"));
    // The bones are already in place here without a frame being stepped, which is what lets a
    // measurement read them right after posing.
    EXPECT_NEAR(animator->GetBoneTransform(engine::HumanBodyBones::Hips)->Position().y, 0.55f, 1e-5f);
    restore();
    EXPECT_FALSE(instance->active);
    EXPECT_FALSE(animator->Enabled());

    instance->active = true;
    // The trailing parentheses run the returned restore action at once.
    ActorData::PoseActor("neutral", "StandingNormal", animator, instance.get())();
    EXPECT_TRUE(instance->active);  // shown before: stays shown
}

} // namespace
} // namespace qv::test
