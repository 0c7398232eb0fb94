/*
 * Plays animation commands through the manager on two rigs and reads the outcome back from the
 * animators, the faces and the gaze. A typical test builds a command from a state id, a stance, a
 * facial clip and a start offset, hands it over together with its record, steps the stage, and
 * then compares body state, layer weights and mouth shapes. The fixture owns the scene, the rigs
 * and the manager that the tests work on. The render clock is global, so the setup puts it back to
 * zero before anything plays.
 */
#include "ActorRig.h"
#include "FaceRecords.h"
#include "RecordingRig.h"

#include "animation/MetaInfoItem.h"
#include "animation/MorphChannel.h"
#include "animation/RotationChannel.h"
#include "animation/actors/AdditiveAnimation.h"
#include "animation/actors/AnimationCommandParser.h"
#include "animation/actors/DialogueCommand.h"
#include "animation/actors/IdleCommand.h"
#include "animation/actors/InteractionCommand.h"
#include "animation/actors/LookatCharacter.h"
#include "staging/ActorData.h"
#include "staging/AnimationManager.h"

#include "engine/Log.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

// The tests lean on these numbers: 15 blend-in frames come back as a transition of 0.5 s, so 30
// frames make a second, and an offset of 0.5 into the 90 frames lands on frame 45.
MetaInfoItem Meta(const std::string& id, const std::string& targetState = {}) {
    MetaInfoItem meta;
    meta.ID = id;
    meta.StartFrame = 0;
    meta.EndFrame = 90;
    meta.BlendInFrames = 15;
    meta.Stance = "StandingNormal";
    meta.TargetState = targetState;
    return meta;
}

// Seven lip-sync channels, key f of each at frame f: the jaw opens by f degrees and the mouth
// shapes take 50 + f.
AnimationChannelList LipSync(int keys) {
    AnimationChannelList channels = AnimationUtilities::CreateLipsynchChannels(false);
    for (auto& channel : channels) {
        // The list mixes one kind of channel that turns a joint with another that weights a shape,
        // and the cast tells them apart. A channel of neither kind would be left without keys.
        if (auto jaw = std::dynamic_pointer_cast<RotationChannel>(channel)) {
            // The key is a turn about z on top of the jaw's rest and not an absolute rotation: the
            // dialogue test finds the jaw 9 degrees away from its rest of 10 degrees at frame 9.
            for (int f = 0; f < keys; ++f) jaw->AddKeyframe({0, 0, static_cast<float>(f)});
        } else if (auto shape = std::dynamic_pointer_cast<MorphChannel>(channel)) {
            // Starting at 50 keeps the lip sync apart from a shape at rest, which reads 0, while
            // the step of 1 per key lets a test tell neighbouring frames apart.
            for (int f = 0; f < keys; ++f) shape->AddKeyframe(50.0f + static_cast<float>(f));
        }
    }
    return channels;
}

// Two actors of the application's kind face each other across a stage: A at the origin looking
// along +z, B at (1, 0, 1) looking back along -z, so each sees the other 45 degrees to its right.
class AnimationCommandTest : public ::testing::Test {
protected:
    // The clock is static and would otherwise carry over the time an earlier test left behind. A
    // failed ASSERT in here also keeps the test body from running.
    void SetUp() override {
        RenderTime::SetCurrentTimeMS(0);
        db = LoadFaces(scene);
        ASSERT_NE(db, nullptr);
        manager = scene.CreateObject("Stage")->AddComponent<AnimationManager>();
        manager->AssignActor(a.root, "A", "StandingNormal", false, 0);
        manager->AssignActor(b.root, "B", "StandingNormal", false, 0);
        manager->selectedInstructionIndex = -1;  // not the instruction selected in the editor
        // Commands are played on in this mode; the preview test has to stop it again before it
        // sets a preview.
        manager->StartPlaying();
        dataA.Stance = dataB.Stance = "StandingNormal";
    }

    // Two calls with the same arguments give two separate clips, which still share the face's rest
    // channels until something replaces them. The role is fixed to Null, so the interaction test,
    // which needs Actor and Target, builds its clips directly.
    FacialAnimationClipPtr Clip(ActorRig& rig, const char* kind, const char* id) {
        return rig.face->ConstructFacialAnimationClip(kind, id, "StandingNormal", InteractionAnimationType::Null);
    }
    std::shared_ptr<ActorInfo> Info(const char* id) const { return manager->GetActor(id); }

    // The scene comes first because the rigs and the stage are constructed from it. Members are
    // destroyed in reverse order, so it also outlives them.
    engine::Scene scene;
    FacialAnimationDatabase* db = nullptr;
    ActorRig a{scene, "A", {0, 0, 0}, 0};
    ActorRig b{scene, "B", {1, 0, 1}, 180};
    AnimationManager* manager = nullptr;
    // Takes the rig's root, so it has to be declared after the rigs. The gaze commands work out
    // their angles from these two records.
    ActorData dataA{{{"id", "A"}}, {}, nullptr, a.root, QCDCharacterType::Quorvane};
    ActorData dataB{{{"id", "B"}}, {}, nullptr, b.root, QCDCharacterType::Quorvane};
    // One stage frame is 33 ms, slightly less than an animation frame at 30 a second, so stage
    // frames and clip frames drift apart: 40 stage frames are 1320 ms, which is clip frame 39.
    Stage stage{scene, 33};
};

// A state name is the kind, the stance, a dot and the id. Interactions append the role and then
// the mirror, in that order, and the animator states have to be spelled the same way to be found.
TEST_F(AnimationCommandTest, StateNamesOfTheKinds) {
    EXPECT_EQ(DialogueCommand("x", "StandingNormal", nullptr, 0).State(), "DialogueStandingNormal.x");
    EXPECT_EQ(IdleCommand("x", "SittingNormal", nullptr, 0, true).State(), "IdleSittingNormal.x");
    EXPECT_EQ(InteractionCommand("x", "StandingNormal", nullptr, 0, true, InteractionAnimationType::Target, nullptr,
                                 nullptr, 0)
                  .State(),
              "InteractionStandingNormal.x_target_mirror");
    EXPECT_EQ(InteractionCommand("x", "StandingNormal", nullptr, 0, false, InteractionAnimationType::Actor, nullptr,
                                 nullptr, 0)
                  .State(),
              "InteractionStandingNormal.x_actor");
    EXPECT_EQ(DialogueCommand("x", "StandingNormal", nullptr, 0).Type(), AnimationType::Dialogue);
}

TEST_F(AnimationCommandTest, ParserPreparesTransitionResumeTimeAndTargetState) {
    const MetaInfoItem meta = Meta("talk", "settle");
    ActorInfo& info = *Info("A");
    DialogueCommand first("talk", "StandingNormal", Clip(a, "dialogue", "talk"), 0.0f);
    AnimationCommandParser::ParseCommand(info, first, &meta, false);
    EXPECT_TRUE(first.DoTransition());
    EXPECT_FALSE(first.ResumeAnimation());
    // 15 blend-in frames at 30 a second are 0.5 s. The last check of this test divides the same
    // 0.5 s by the default length of four seconds, which gives the fraction 0.125.
    EXPECT_FLOAT_EQ(first.TransitionTime(), 0.5f);
    EXPECT_TRUE(first.IsValidTargetState());
    EXPECT_EQ(first.TargetStateName(), "settle");
    // Fatal, because the next line dereferences the clip.
    ASSERT_NE(first.TargetStateClip(), nullptr);
    EXPECT_EQ(first.TargetStateClip()->AnimationName, "settle");

    // The same state again after a camera cut: resumed, no cross-fade.
    info.AnimState = TALK;
    // Gets no record, so there is no target state to prepare either, and the last check on this
    // command expects none.
    DialogueCommand again("talk", "StandingNormal", nullptr, 0.0f);
    AnimationCommandParser::ParseCommand(info, again, nullptr, true);
    EXPECT_TRUE(again.ResumeAnimation());
    EXPECT_FALSE(again.DoTransition());
    EXPECT_FLOAT_EQ(again.TransitionTime(), 0.0f);
    EXPECT_FALSE(again.IsValidTargetState());

    // A target state without a record leaves the command without one.
    const MetaInfoItem orphan = Meta("talk", "nowhere");
    DialogueCommand third("talk", "StandingNormal", nullptr, 0.0f);
    AnimationCommandParser::ParseCommand(info, third, &orphan, false);
    EXPECT_FALSE(third.IsValidTargetState());

    // Without an actor the transition is a fraction of the default four seconds.
    EXPECT_FLOAT_EQ(first.CalculateStateTransition(nullptr), 0.125f);
}

// Follows one exchange from its start through the end of the gaze to the return to idle. The steps
// build on each other: the frame counts add up on one clock, so changing one Frames call shifts
// the later checks.
TEST_F(AnimationCommandTest, ADialogueLineMovesTheSpeakersMouthAndTurnsTheListenerToHim) {
    // The speaker talks with lip sync; the listener nods and looks at him for two seconds.
    auto talkClip = Clip(a, "dialogue", "talk");
    // 60 keys are two seconds of lip sync, well past frame 9, where the mouth is compared.
    for (const auto& channel : LipSync(60)) talkClip->AddAnimationChannel(channel);
    auto speaker = std::make_shared<DialogueCommand>("talk", "StandingNormal", talkClip, 0.0f);
    // Listening is a DialogueCommand as well; what differs is the kind of the facial clip and the
    // state it names.
    auto listener = std::make_shared<DialogueCommand>("nod", "StandingNormal", Clip(b, "listen", "nod"), 0.0f);
    auto speakerGaze = LookatBase::GetLookatCommand(LookatBehaviourTypes::Default, reinterpret_cast<const SceneInstruction*>(this),
                                                    &dataA, &dataB, nullptr, nullptr, 2000);
    auto listenerGaze = std::make_shared<LookatCharacter>(&dataB, &dataA, 2000);
    const MetaInfoItem talkMeta = Meta("talk");
    const MetaInfoItem nodMeta = Meta("nod");
    manager->PlayAnimation("A", speaker, speakerGaze, &talkMeta, true);
    manager->PlayAnimation("B", listener, listenerGaze, &nodMeta, true);
    // The manager's record of the actor changes as soon as the command is played, before a frame
    // has run. The animator itself is checked after the first frame.
    EXPECT_EQ(Info("A")->AnimState, TALK);
    EXPECT_EQ(Info("B")->ActiveCommand, listener);
    EXPECT_TRUE(b.gaze->IsLooking());
    // The speaker stands 45 degrees to the listener's right and the weight is 0.5, so a weight of
    // 1 corresponds to 90 degrees. The animator parameter checked below holds the same turn in
    // degrees, 45.
    EXPECT_NEAR(listenerGaze->LookatHorizontalWeight, 0.5f, 1e-3f);

    stage.Frames(1);
    for (int layer : {0, 1}) {
        EXPECT_TRUE(a.InState(layer, TALK)) << layer;
        EXPECT_TRUE(b.InState(layer, LISTEN)) << layer;
    }
    // The hips stand at a different x in different states: 2 while talking, 3 while listening, 5
    // at rest. An exact value therefore also shows that no other state is still blended in.
    EXPECT_FLOAT_EQ(a.HipsX(), 2.0f);
    EXPECT_FLOAT_EQ(b.HipsX(), 3.0f);
    EXPECT_TRUE(b.InState(3, "LookHorizontal"));
    EXPECT_NEAR(b.animator->GetFloat("LookHorizontalWeight"), 45.0f, 0.1f);
    // The listener's eyes turn a quarter of the way: 11.25 degrees.
    EXPECT_NEAR(engine::Quaternion::Angle(engine::Quaternion::Identity(), b.leftEye->LocalRotation()), 11.25f, 0.1f);

    // The speaker's mouth follows the lip sync frame by frame (33 ms frames: frame 10 at 330 ms)
    // and wins over the talk state's jaw.
    const engine::Quaternion rest = engine::Quaternion::Euler(0, 0, 10);
    stage.Frames(9);
    // Ten stage frames have passed, 330 ms, and 330 * 30 / 1000 = 9.9, so the clip is still on
    // frame 9.
    const int frame = talkClip->GetCurrentFrame();
    EXPECT_EQ(frame, 9);
    // Frame 9 means a weight of 59. The tolerance of half a step is too small for the neighbouring
    // keys 58 and 60 to pass.
    for (const std::string& shape : MOUTH_SHAPES) EXPECT_NEAR(a.Shape(shape), 50.0f + frame, 0.5f) << shape;
    // Measured from the rest rotation, since the lip-sync key is added to it.
    EXPECT_NEAR(engine::Quaternion::Angle(rest, a.jaw->LocalRotation()), static_cast<float>(frame), 0.1f);
    // The listener's face plays its own clip, not the lip sync.
    EXPECT_FLOAT_EQ(b.Shape("I"), 0.0f);
    EXPECT_FLOAT_EQ(b.animator->GetLayerWeight(3), 1.0f);

    // The gaze ends before the line and the layers go back down.
    stage.Frames(55);  // 2112 ms
    // Nothing has stopped the gaze from outside; its own 2000 ms have run out.
    EXPECT_FALSE(b.gaze->IsLooking());
    EXPECT_FLOAT_EQ(b.animator->GetLayerWeight(3), 0.0f);
    EXPECT_FLOAT_EQ(b.animator->GetLayerWeight(4), 0.0f);

    // Then both go back to idle.
    auto idleA = std::make_shared<IdleCommand>("rest", "StandingNormal", Clip(a, "idle", "rest"), 0.0f, false);
    auto idleB = std::make_shared<IdleCommand>("rest", "StandingNormal", Clip(b, "idle", "rest"), 0.0f, false);
    const MetaInfoItem restMeta = Meta("rest");
    manager->PlayAnimation("A", idleA, nullptr, &restMeta, false);
    manager->PlayAnimation("B", idleB, nullptr, &restMeta, false);
    EXPECT_TRUE(idleA->DoTransition());
    // 20 frames are 660 ms, longer than the 0.5 s cross-fade, so the exact hip position below sees
    // the rest state alone.
    stage.Frames(20);
    for (ActorRig* rig : {&a, &b}) {
        EXPECT_TRUE(rig->InState(0, REST));
        EXPECT_TRUE(rig->InState(1, REST));
        EXPECT_FLOAT_EQ(rig->HipsX(), 5.0f);
        EXPECT_EQ(rig->face->CurrentClipName, "rest");
        EXPECT_FLOAT_EQ(rig->animator->GetLayerWeight(3), 0.0f);
    }
    EXPECT_EQ(Info("A")->AnimState, REST);
}

TEST_F(AnimationCommandTest, TheTargetStateCarriesTheLipSyncOn) {
    auto talkClip = Clip(a, "dialogue", "talk");
    // 90 keys cover three seconds. The settle state keeps reading them after the talk state has
    // left at one second, up to about frame 59 at the end of this test.
    for (const auto& channel : LipSync(90)) talkClip->AddAnimationChannel(channel);
    auto speaker = std::make_shared<DialogueCommand>("talk", "StandingNormal", talkClip, 0.0f);
    const MetaInfoItem meta = Meta("talk", "settle");
    manager->PlayAnimation("A", speaker, nullptr, &meta, false);
    // The talk state leaves for settle by its exit time, after one second.
    stage.Frames(20);
    // 660 ms in, the talk state has not reached its exit time. The face reports the clip as "Talk"
    // although the command's id is "talk", and the comparison is case-sensitive.
    EXPECT_EQ(a.face->CurrentClipName, "Talk");
    stage.Frames(20);
    EXPECT_EQ(Info("A")->AnimState, SETTLE);
    auto settle = speaker->TargetStateClip();
    // Compares pointers: the face must play the very clip that was prepared with the command, not
    // another one built from the same record.
    ASSERT_EQ(a.face->CurrentClip(), settle);
    EXPECT_EQ(settle->GetAnimationChannel("I"), talkClip->GetAnimationChannel("I"));  // the same channel objects
    // The frame count goes on from the start of the line. At 1320 ms it is about 39, while a clip
    // restarted at the change after one second would be near frame 9.
    EXPECT_GE(settle->GetCurrentFrame(), 30);
    stage.Frames(20);
    EXPECT_TRUE(a.InState(0, SETTLE));
    EXPECT_NEAR(a.Shape("I"), 50.0f + settle->GetCurrentFrame(), 0.5f);
}

TEST_F(AnimationCommandTest, ATargetStateWithoutAFacialClipPlaysTheBodyAlone) {
    auto talkClip = Clip(a, "dialogue", "talk");
    auto speaker = std::make_shared<DialogueCommand>("talk", "StandingNormal", talkClip, 0.0f);
    manager->PlayAnimation("A", speaker, nullptr, nullptr, false);
    // Set by hand after playing, because PlayAnimation was given no record to take a target state
    // from.
    speaker->SetTargetState("settle", nullptr);
    engine::LogCapture log;
    // 45 frames are 1485 ms, which takes the talk state past its exit time at one second.
    stage.Frames(45);
    EXPECT_TRUE(log.Contains("No facial clip for the target state"));
    EXPECT_EQ(Info("A")->AnimState, SETTLE);
    EXPECT_TRUE(a.InState(0, SETTLE));
    // The face stays on the line's clip when the target state brings none.
    EXPECT_EQ(a.face->CurrentClip(), talkClip);
}

TEST_F(AnimationCommandTest, OffsetsResumeAndScenes) {
    // Offset 0.5 of 90 frames: the facial clip starts at 1500 ms, the state half-way.
    auto talkClip = Clip(a, "dialogue", "talk");
    auto line = std::make_shared<DialogueCommand>("talk", "StandingNormal", talkClip, 0.5f);
    const MetaInfoItem meta = Meta("talk");
    manager->PlayAnimation("A", line, nullptr, &meta, true);
    // Checked before a frame has run, so the offset must be applied when the command is played:
    // 0.5 * 90 = 45.
    EXPECT_EQ(talkClip->GetCurrentFrame(), 45);
    stage.Frames(1);
    EXPECT_NEAR(a.animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f, 0.02f);

    // The next line in the same state resumes: the animator is not restarted, the face is.
    stage.Frames(10);
    // Kept for comparison after the next line. The new command has offset 0, so a restarted
    // animator would fall back to the beginning instead of passing this value.
    const float before = a.animator->GetCurrentAnimatorStateInfo(0).normalizedTime;
    auto nextClip = Clip(a, "dialogue", "talk");
    auto next = std::make_shared<DialogueCommand>("talk", "StandingNormal", nextClip, 0.0f);
    manager->PlayAnimation("A", next, nullptr, &meta, false);
    EXPECT_TRUE(next->ResumeAnimation());
    EXPECT_EQ(nextClip->GetCurrentFrame(), 0);
    stage.Frames(1);
    EXPECT_GT(a.animator->GetCurrentAnimatorStateInfo(0).normalizedTime, before);

    // A scene's idle never cross-fades, even when it could.
    auto scene = std::make_shared<IdleCommand>("rest", "StandingNormal", Clip(a, "scene", "rest"), 0.0f, true);
    // From here on the name scene means this command and hides the fixture's scene.
    manager->PlayAnimation("A", scene, nullptr, nullptr, false);
    EXPECT_TRUE(scene->DoTransition());
    stage.Frames(1);
    // One frame is far shorter than a blend would take, so a cross-fade would still be visible
    // here.
    EXPECT_FALSE(a.animator->IsInTransition(0));
    EXPECT_TRUE(a.InState(0, REST));

    // An idle without a facial clip only logs.
    engine::LogCapture log;
    manager->PlayAnimation("B", std::make_shared<IdleCommand>("rest", "StandingNormal", nullptr, 0.0f, false), nullptr,
                           nullptr, true);
    EXPECT_TRUE(log.Contains("Cannot play animation clip"));
    stage.Frames(1);
    // The body goes to its state even though the face has nothing to play.
    EXPECT_TRUE(b.InState(0, REST));
}

TEST_F(AnimationCommandTest, PreviewsFreezeThePoseAndAdditiveLayersTurnOn) {
    // The actor was assigned in the setup, before this component existed. The actors are therefore
    // cleared and A is assigned again, so that the manager meets the root with the component on
    // it.
    AdditiveAnimation* additive = a.root->AddComponent<AdditiveAnimation>();
    additive->AdditiveAnimationName = "breathe";
    manager->AssignActor(nullptr, "unused", "StandingNormal", false, 0);
    manager->ClearActors();
    manager->AssignActor(a.root, "A", "StandingNormal", false, 0);
    manager->StopPlaying();

    auto preview = std::make_shared<DialogueCommand>("talk", "StandingNormal", Clip(a, "dialogue", "talk"), 0.5f);
    const MetaInfoItem meta = Meta("talk");
    manager->PlayPreview("A", preview, &meta);
    EXPECT_EQ(manager->NumberOfPreviewsBeingSet, 1);
    EXPECT_EQ(Info("A")->AnimState, ActorInfo::NO_STATE);
    EXPECT_EQ(a.face->CurrentClip(), nullptr);  // previews are not played on
    // Taking on the pose needs a few frames: the count of pending previews is 1 before them and 0
    // afterwards, and by then the animator is switched off.
    stage.Frames(3);
    EXPECT_FALSE(a.animator->Enabled());
    EXPECT_EQ(manager->NumberOfPreviewsBeingSet, 0);
    EXPECT_TRUE(a.InState(0, TALK));
    EXPECT_TRUE(a.InState(5, "breathe"));
    EXPECT_TRUE(a.InState(6, "breathe"));
    EXPECT_FLOAT_EQ(a.animator->GetLayerWeight(5), 1.0f);
    // The pose must hold while the clock runs on, so the time is read again five frames later.
    const float frozen = a.animator->GetCurrentAnimatorStateInfo(0).normalizedTime;
    stage.Frames(5);
    EXPECT_FLOAT_EQ(a.animator->GetCurrentAnimatorStateInfo(0).normalizedTime, frozen);

    // An interaction preview shows the first frame with every other layer emptied.
    auto hug = std::make_shared<InteractionCommand>("hug", "StandingNormal", nullptr, 0.7f, false,
                                                    InteractionAnimationType::Actor, b.root, nullptr, 1000);
    // The command's offset of 0.7 must have no effect: the time checked below is near 0. The
    // additive layer that held "breathe" a moment ago has to be empty too.
    manager->PlayPreview("A", hug, nullptr);
    stage.Frames(3);
    EXPECT_TRUE(a.InState(0, HUG_ACTOR));
    EXPECT_TRUE(a.InState(5, "EmptyState"));
    EXPECT_NEAR(a.animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.0f, 0.05f);
    EXPECT_FALSE(a.animator->Enabled());
}

TEST_F(AnimationCommandTest, AnInteractionPairsTwoActorsAndReleasesThem) {
    // Starting away from zero makes the 1500 ms count from the interaction's own start and not
    // from the clock's zero.
    RenderTime::SetCurrentTimeMS(10000);
    RecordingRig* mine = a.root->AddComponent<RecordingRig>();
    RecordingRig* other = b.root->AddComponent<RecordingRig>();
    mine->Init();
    other->Init();
    auto actorClip = a.face->ConstructFacialAnimationClip("action", "hug", "StandingNormal", InteractionAnimationType::Actor);
    auto targetClip = b.face->ConstructFacialAnimationClip("action", "hug", "StandingNormal", InteractionAnimationType::Target);
    // Each side gets the other actor's root as its partner and its own rig as its driver. The
    // target alone is mirrored, so a mix-up of the two sides shows.
    auto actorSide = std::make_shared<InteractionCommand>("hug", "StandingNormal", actorClip, 0.0f, false,
                                                          InteractionAnimationType::Actor, b.root, mine, 1500);
    auto targetSide = std::make_shared<InteractionCommand>("hug", "StandingNormal", targetClip, 0.0f, true,
                                                           InteractionAnimationType::Target, a.root, other, 1500);
    EXPECT_EQ(actorSide->State(), HUG_ACTOR);
    EXPECT_EQ(targetSide->State(), HUG_TARGET);
    manager->PlayAnimation("A", actorSide, nullptr, nullptr, true);
    manager->PlayAnimation("B", targetSide, nullptr, nullptr, true);

    // Each driver has the other actor; the roles and the mirror reach them.
    ASSERT_EQ(mine->Count("setup"), 1);
    // Fatal like the check before it, because calls.back() needs a recorded call.
    ASSERT_EQ(other->Count("setup"), 1);
    EXPECT_EQ(mine->calls.back().partner, "B");
    EXPECT_EQ(other->calls.back().partner, "A");
    EXPECT_EQ(mine->CurrentTypeData(), InteractionTypeData("StandingNormal", "hug", "Actor", "none"));
    EXPECT_EQ(other->CurrentTypeData(), InteractionTypeData("StandingNormal", "hug", "Target", "mirror"));
    // Checked on its own as well, so the mirror is covered whatever the comparison above takes
    // into account.
    EXPECT_EQ(other->CurrentTypeData().modifier, "mirror");
    EXPECT_EQ(a.face->CurrentClipName, "hug");

    stage.Frames(1);
    EXPECT_TRUE(a.InState(0, HUG_ACTOR));
    EXPECT_TRUE(b.InState(0, HUG_TARGET));
    for (int layer = 1; layer < 8; ++layer) EXPECT_TRUE(a.InState(layer, "EmptyState")) << layer;
    // One frame into the interaction the progress is about 33 / 1500 = 0.022.
    EXPECT_GT(mine->Progress().back(), 0.0f);

    stage.Frames(45);  // 1518 ms
    EXPECT_FALSE(mine->IsSetup());
    EXPECT_FALSE(other->IsSetup());
    // 1518 / 1500 is just over 1, so both rigs have been released by the interaction's own length,
    // without another command.
    EXPECT_GE(mine->Progress().back(), 1.0f);
    EXPECT_EQ(other->calls.back().what, "cleanup");
    EXPECT_FALSE(mine->Enabled());
}

// A gaze turns the eyes of its own line only: the face's rest channels, which every clip of the
// face starts from, keep no offset for the next line.
TEST_F(AnimationCommandTest, AGazeOffsetsTheEyesOfItsOwnClipOnly) {
    FacialAnimationClipPtr gazing = Clip(a, "dialogue", "talk");
    FacialAnimationClipPtr later = Clip(a, "dialogue", "talk");
    ASSERT_NE(gazing, nullptr);
    ASSERT_NE(later, nullptr);
    // A bare gaze with its weight set by hand, so that no actors or positions are needed to get a
    // turn.
    struct Turn : LookatBase {
        Turn() : LookatBase(1000) {
            LookatHorizontalWeight = 1.0f;
            IsValid = true;
        }
    };
    for (const char* eye : {"R_Eyeball_Jnt_00", "L_Eyeball_Jnt_00"}) {
        const std::shared_ptr<IAnimationChannel> rest = later->GetAnimationChannel(eye);
        ASSERT_NE(rest, nullptr) << eye;
        // Without this shared starting point, a difference found after the gaze would prove
        // nothing.
        ASSERT_EQ(gazing->GetAnimationChannel(eye), rest) << "both clips start from the face's rest channel";
    }
    DialogueCommand command("talk", "StandingNormal", gazing, 0.0f);
    command.SetLookatOnFacialAnimation(std::make_shared<Turn>());
    for (const char* eye : {"R_Eyeball_Jnt_00", "L_Eyeball_Jnt_00"}) {
        const std::shared_ptr<IAnimationChannel> rest = later->GetAnimationChannel(eye);
        const std::shared_ptr<IAnimationChannel> turned = gazing->GetAnimationChannel(eye);
        ASSERT_NE(turned, nullptr);
        EXPECT_NE(turned, rest) << eye << ": the gazing clip turns a copy";
        EXPECT_EQ(turned->GetLength(), rest->GetLength());
        // A third clip, built after the gaze was applied, shows that the face still hands out its
        // old channel.
        EXPECT_EQ(Clip(a, "dialogue", "talk")->GetAnimationChannel(eye), rest) << "a new clip still starts at rest";
    }
}

} // namespace
} // namespace qv::test
