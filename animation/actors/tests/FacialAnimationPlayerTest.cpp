/*
 * Plays stored facial clips on two kinds of face and checks the resulting bone rotations and blend
 * shape weights. A clip is built from a database record by kind, id and stance, then played or
 * previewed at an offset in milliseconds, which picks a key at 30 frames per second. Stage then
 * advances the frames, and the face's late update moves the clip on with the shared RenderTime
 * clock. The ActorRig face takes channels by their own names; the avatar face sends them through
 * the Dovina bindings. The database must be loaded before clips are constructed, and the clock is
 * set before a clip is played.
 */
#include "ActorRig.h"
#include "FaceRecords.h"

#include "animation/MorphChannel.h"
#include "animation/RotationChannel.h"
#include "animation/RotationToMorphChannel.h"
#include "animation/actors/LipSyncRotationToMorphChannel.h"

#include "engine/Log.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qv::test {
namespace {

// The angle carries no sign, and the jaw keys turn about one axis by 10 to 99 degrees, so the
// result equals the key's z. Take rest before the first play, while the jaw is still unposed.
float JawDegreesFromRest(const ActorRig& rig, const engine::Quaternion& rest) {
    return engine::Quaternion::Angle(rest, rig.jaw->LocalRotation());
}

class FacialAnimationPlayerTest : public ::testing::Test {
protected:
    // The clock is static and keeps its value between tests, so it is reset here. A fatal failure
    // in SetUp makes GoogleTest skip the test body, which may therefore rely on db.
    void SetUp() override {
        RenderTime::SetCurrentTimeMS(0);
        db = LoadFaces(scene);
        ASSERT_NE(db, nullptr);
    }

    engine::Scene scene;
    // Belongs to an object in the scene; not to be deleted here.
    FacialAnimationDatabase* db = nullptr;
};

// The order of the handles matters beyond the name check, because the base channels are indexed in
// parallel with them.
TEST_F(FacialAnimationPlayerTest, SetUpFindsTheFaceAndBuildsRestChannels) {
    ActorRig rig(scene, "A", {0, 0, 0}, 0);
    std::vector<std::string> names;
    for (const auto& [name, handle] : rig.face->AnimationTransforms()) names.push_back(name);
    // Joints that exist, then the shapes by their short names; the base head shape is set to 100.
    EXPECT_EQ(names, (std::vector<std::string>{"Mid_Head_Jnt_03", "L_Eyeball_Jnt_00", "R_Eyeball_Jnt_00", "Corner_In", "I",
                                               "Lip_LowerUp", "Lip_LowerDown", "Lip_UpperUp", "Lip_UpperDown"}));
    // The six shapes listed above take indices 0 to 5; the base head shape follows at 6 and gets a
    // weight but no handle.
    EXPECT_FLOAT_EQ(rig.faceMesh->GetBlendShapeWeight(6), 100.0f);
    ASSERT_EQ(rig.face->BaseChannels().size(), names.size());
    // Index 0 is the jaw bone and index 3 the first shape, "Corner_In", so the kind of rest
    // channel follows the kind of target.
    EXPECT_NE(std::dynamic_pointer_cast<RotationChannel>(rig.face->BaseChannels()[0]), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<MorphChannel>(rig.face->BaseChannels()[3]), nullptr);
    EXPECT_EQ(rig.face->BaseChannels()[0]->GetLength(), 5);

    // A mesh without blend shapes is reported and the bones still work.
    engine::Mesh bare("Bare");
    bare.SetVertices({{0, 0, 0}});
    rig.faceMesh->SetSharedMesh(&bare);
    engine::LogCapture log;
    engine::Object* other = scene.CreateObject("B");
    scene.CreateObject("mid_head_jnt_03", &other->GetTransform());  // names compare ignoring case
    FacialAnimation* otherFace = other->AddComponent<FacialAnimation>();
    // Must come after the capture is open and the joint exists, since the call both logs and
    // collects the handles. The single joint is listed under the rig's spelling, not the object's
    // lower-case name.
    otherFace->SetTargetMesh(rig.faceMesh, QCDCharacterType::Quorvane);
    EXPECT_TRUE(log.Contains("Couldn't find characters blend shapes."));
    ASSERT_EQ(otherFace->AnimationTransforms().size(), 1u);
    EXPECT_EQ(otherFace->AnimationTransforms()[0].first, "Mid_Head_Jnt_03");
}

TEST_F(FacialAnimationPlayerTest, PlaysTheRecordsCurvesOnTheFaceAtTheClocksFrame) {
    ActorRig rig(scene, "A", {0, 0, 0}, 0);
    const engine::Quaternion rest = rig.jaw->LocalRotation();
    auto clip = rig.face->ConstructFacialAnimationClip("dialogue", "talk", "StandingNormal", InteractionAnimationType::Null);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->AnimationName, "Talk");
    // 90 keys at 30 per second.
    EXPECT_EQ(clip->LengthMS(), 3000);

    // A start value other than zero shows that the clip counts from the moment it was played and
    // not from the clock's absolute time.
    RenderTime::SetCurrentTimeMS(10000);
    rig.face->PlayFacialAnimation(clip, false, 500, 1500);
    EXPECT_EQ(rig.face->CurrentClip(), clip);
    EXPECT_EQ(rig.face->CurrentClipName, "Talk");
    // 1500 ms is frame 45 at once: jaw key z = 55 degrees from rest, Corner_In 90.
    EXPECT_EQ(clip->GetCurrentFrame(), 45);
    EXPECT_NEAR(JawDegreesFromRest(rig, rest), 55.0f, 0.05f);
    EXPECT_FLOAT_EQ(rig.Shape("head.Corner_In"), 90.0f);
    EXPECT_FLOAT_EQ(rig.Shape("I"), 0.0f);  // the rest channel

    // The late update follows the clock, 50 ms per frame: frames 46, 48, 49, 51.
    Stage stage(scene, 50);
    // The offset of 1500 ms grows by 50 per frame and the fraction is dropped: 1550 ms is 46.5, so
    // 46; 1600 is 48; 1650 is 49.5, so 49; 1700 is 51.
    const int expected[] = {46, 48, 49, 51};
    for (int frame : expected) {
        stage.Frames(1);
        EXPECT_EQ(clip->GetCurrentFrame(), frame);
        EXPECT_FLOAT_EQ(rig.Shape("head.Corner_In"), 2.0f * frame);
        EXPECT_NEAR(JawDegreesFromRest(rig, rest), 10.0f + frame, 0.05f);
    }
    // Past the end the last key holds.
    stage.Frames(40);
    // 40 more frames reach 3700 ms, beyond the 3000 ms of the clip; the last key is 89, and 2 x 89
    // = 178.
    EXPECT_FLOAT_EQ(rig.Shape("head.Corner_In"), 178.0f);

    // Stopping freezes the clip where it is: the frame is neither rewound nor moved on by later
    // updates.
    rig.face->StopFacialAnimation();
    EXPECT_FALSE(clip->IsPlaying());
    const int frame = clip->GetCurrentFrame();
    stage.Frames(3);
    EXPECT_EQ(clip->GetCurrentFrame(), frame);
}

// With a 500 ms transition, five frames of 50 ms make 250 / 500 = 0.5. Fifteen make 750 ms, where
// the value must stay at 1 and not run on to 1.5.
TEST_F(FacialAnimationPlayerTest, TransitionBlendsInOverItsTimeOnFramesThatChange) {
    ActorRig rig(scene, "A", {0, 0, 0}, 0);
    auto clip = rig.face->ConstructFacialAnimationClip("dialogue", "talk", "StandingNormal", InteractionAnimationType::Null);
    RenderTime::SetCurrentTimeMS(0);
    rig.face->PlayFacialAnimation(clip, true, 500, 0);
    EXPECT_FLOAT_EQ(clip->Transition(), 0.0f);
    Stage stage(scene, 50);
    stage.Frames(5);
    EXPECT_NEAR(clip->Transition(), 0.5f, 1e-5f);
    stage.Frames(10);
    EXPECT_FLOAT_EQ(clip->Transition(), 1.0f);
}

// The animator and the facial clip both write the jaw in every frame, and the clip has to write
// last.
TEST_F(FacialAnimationPlayerTest, FaceKeepsTheClipsPoseOverTheAnimator) {
    ActorRig rig(scene, "A", {0, 0, 0}, 0);
    const engine::Quaternion rest = rig.jaw->LocalRotation();
    rig.animator->Play(TALK, 0, 0.0f);  // holds the jaw 30 degrees open
    auto clip = rig.face->ConstructFacialAnimationClip("dialogue", "talk", "StandingNormal", InteractionAnimationType::Null);
    RenderTime::SetCurrentTimeMS(0);
    rig.face->PlayFacialAnimation(clip, false, 0, 0);
    // 10 ms frames: the facial frame moves on only every third or fourth frame; in between the
    // animator poses the jaw again and the held pose must win.
    Stage stage(scene, 10);
    for (int i = 0; i < 12; ++i) {
        stage.Frames(1);
        const int f = clip->GetCurrentFrame();
        // Twelve frames of 10 ms reach facial frame 3, so the expected angles run from 10 to 13
        // degrees, far enough from the animator's 30 to show which of the two won.
        EXPECT_NEAR(JawDegreesFromRest(rig, rest), 10.0f + f, 0.05f) << "frame " << i;
    }
    // The animator keeps running in its state; its jaw pose is overwritten, not switched off.
    EXPECT_TRUE(rig.InState(0, TALK));
}

TEST_F(FacialAnimationPlayerTest, PreviewShowsOneFrameWithoutBecomingCurrent) {
    ActorRig rig(scene, "A", {0, 0, 0}, 0);
    auto played = rig.face->ConstructFacialAnimationClip("idle", "rest", "StandingNormal", InteractionAnimationType::Null);
    auto previewed = rig.face->ConstructFacialAnimationClip("dialogue", "nod", "StandingNormal", InteractionAnimationType::Null);
    // 1000 ms is frame 30, hence a weight of 2 x 30 = 60. The pose is applied at once, without a
    // Stage frame.
    rig.face->PreviewFacialAnimation(previewed, 1000);
    EXPECT_EQ(previewed->GetCurrentFrame(), 30);
    EXPECT_FLOAT_EQ(rig.Shape("head.Corner_In"), 60.0f);
    EXPECT_EQ(rig.face->CurrentClip(), nullptr);
    // The name does follow the preview although the current clip stays null, so the two can
    // disagree.
    EXPECT_EQ(rig.face->CurrentClipName, "nod");
    rig.face->PlayFacialAnimation(played, false, 0, 0);
    Stage stage(scene, 100);
    stage.Frames(3);
    // Three frames of 100 ms advance the played clip alone; the previewed one must not be ticked
    // by the late update.
    EXPECT_EQ(previewed->GetCurrentFrame(), 30);
    EXPECT_GT(played->GetCurrentFrame(), 0);

    engine::LogCapture log;
    rig.face->PlayFacialAnimation(FacialAnimationClipPtr{}, false, 0, 0);
    rig.face->PreviewFacialAnimation(nullptr, 0);
    EXPECT_TRUE(log.Contains("Cannot play animation clip"));
    EXPECT_TRUE(log.Contains("Cannot preview animation clip"));
    // Null clips are logged and ignored, leaving the clip that was playing in place.
    EXPECT_EQ(rig.face->CurrentClip(), played);
    EXPECT_EQ(rig.face->ConstructFacialAnimationClip("dialogue", "missing", "StandingNormal", InteractionAnimationType::Null),
              nullptr);
}

// An avatar-platform face: blend shapes with the platform's names and two eye bones.
struct AvatarFace {
    // The objects and components belong to the scene, which must outlive this struct.
    engine::Object* root;
    engine::Transform* eye;
    // Owned here, because the renderer is handed just a plain pointer to it.
    std::unique_ptr<engine::Mesh> mesh;
    engine::SkinnedMeshRenderer* renderer;
    FacialAnimation* face;

    // The bones and shapes have to exist before SetTargetMesh, the last step, because the handles
    // are collected there.
    explicit AvatarFace(engine::Scene& scene) {
        root = scene.CreateObject("Avatar");
        eye = &scene.CreateObject("Eye_L", &root->GetTransform())->GetTransform();  // names compare ignoring case
        scene.CreateObject("eye_R", &root->GetTransform());
        mesh = std::make_unique<engine::Mesh>("AvatarHead");
        mesh->SetVertices({{0, 0, 0}});
        // The order fixes the weight indices the tests read: 0 jawOpen, 1 mouthFunnel, 2
        // mouthSmileLeft, 3 Corner_In, 4 BaseHeadGeo. The "head." prefix is dropped when names are
        // matched.
        for (const char* shape : {"head.jawOpen", "mouthFunnel", "mouthSmileLeft", "Corner_In", "BaseHeadGeo"}) {
            mesh->AddBlendShapeFrame(shape, 100.0f, {{0, 1, 0}});
        }
        renderer = scene.CreateObject("Head", &root->GetTransform())->AddComponent<engine::SkinnedMeshRenderer>();
        renderer->SetSharedMesh(mesh.get());
        face = root->AddComponent<FacialAnimation>();
        face->SetTargetMesh(renderer, QCDCharacterType::Dovina);
    }
};

TEST_F(FacialAnimationPlayerTest, AvatarFacesAreDrivenThroughTheBindings) {
    AvatarFace avatar(scene);
    std::vector<std::string> names;
    for (const auto& [name, handle] : avatar.face->AnimationTransforms()) names.push_back(name);
    // Only the targets of some binding get handles ("Corner_In" is not one on this face).
    EXPECT_EQ(names, (std::vector<std::string>{"eye_L", "eye_R", "jawOpen", "mouthFunnel", "mouthSmileLeft"}));
    // No binding targets the base head shape here, so it is skipped before it could be set.
    EXPECT_FLOAT_EQ(avatar.renderer->GetBlendShapeWeight(4), 0.0f);

    auto clip = avatar.face->ConstructFacialAnimationClip("dialogue", "talk", "StandingNormal", InteractionAnimationType::Null);
    ASSERT_NE(clip, nullptr);
    // The record stores a rotation channel for the jaw; adding it to a clip for this face turns it
    // into one that writes a shape weight.
    EXPECT_NE(std::dynamic_pointer_cast<RotationToMorphChannel>(clip->GetAnimationChannel("Mid_Head_Jnt_03")), nullptr);
    RenderTime::SetCurrentTimeMS(0);
    avatar.face->PlayFacialAnimation(clip, false, 0, 1000);
    // Frame 30: jaw z = 40 gives 6 x |40 - 3.804|; Corner_In 60 drives the funnel at 0.7.
    EXPECT_NEAR(avatar.renderer->GetBlendShapeWeight(0), 6.0f * (40.0f - 3.804f), 1e-3f);
    EXPECT_NEAR(avatar.renderer->GetBlendShapeWeight(1), 42.0f, 1e-4f);
    // This shape bears the channel's own name and still stays at 0, because the channel goes to
    // its bound targets instead.
    EXPECT_FLOAT_EQ(avatar.renderer->GetBlendShapeWeight(3), 0.0f);

    // A jaw key at the rest value closes the mouth; z = 0 would open it by 22.824.
    auto keys = std::make_shared<RotationChannel::KeyList>(RotationChannel::KeyList{{0, 0, 3.804f}, {0, 0, 0}});
    // Takes the place of the record's jaw channel of the same name and is converted in the same
    // way.
    clip->AddAnimationChannel(std::make_shared<RotationChannel>("Mid_Head_Jnt_03", keys, false, false, false, false, 30));
    avatar.face->PlayFacialAnimation(clip, false, 0, 0);
    EXPECT_NEAR(avatar.renderer->GetBlendShapeWeight(0), 0.0f, 1e-3f);
    // 40 ms is 1.2 frames, so key 1 with z = 0 is shown: 6 x |0 - 3.804| = 22.824.
    avatar.face->PlayFacialAnimation(clip, false, 0, 40);
    EXPECT_NEAR(avatar.renderer->GetBlendShapeWeight(0), 22.824f, 1e-3f);
}

TEST_F(FacialAnimationPlayerTest, AvatarLipSyncStartsFromTheRestPose) {
    AvatarFace avatar(scene);
    auto clip = avatar.face->ConstructFacialAnimationClip("dialogue", "talk", "StandingNormal", InteractionAnimationType::Null);
    // Lip sync opens with the silent jaw key (0, 0, 0), then the jaw closes a little (z 2.5).
    auto keys = std::make_shared<RotationChannel::KeyList>(RotationChannel::KeyList{{0, 0, 0}, {0, 0, 2.5f}, {0, 0, -5}});
    // The fourth flag is what differs from the plain jaw channel in the test above, and it selects
    // the lip sync variant of the converted channel.
    clip->AddAnimationChannel(std::make_shared<RotationChannel>("Mid_Head_Jnt_03", keys, false, false, false, true, 30));
    auto jaw = clip->GetAnimationChannel("Mid_Head_Jnt_03");
    ASSERT_NE(std::dynamic_pointer_cast<LipSyncRotationToMorphChannel>(jaw), nullptr);
    EXPECT_TRUE(jaw->IsLipsyncChannel());
    // Compares pointers: the conversion shares the key list and does not copy it.
    EXPECT_EQ(std::dynamic_pointer_cast<RotationToMorphChannel>(jaw)->GetKeyframeList(), keys);  // the same keys

    RenderTime::SetCurrentTimeMS(0);
    avatar.face->PlayFacialAnimation(clip, false, 0, 0);
    EXPECT_FLOAT_EQ(avatar.renderer->GetBlendShapeWeight(0), 0.0f);  // not 22.824
    // 34 ms is the first whole millisecond inside frame 1 (1.02 frames; 33 ms gives 0.99), and 67
    // ms likewise the first inside frame 2.
    avatar.face->PlayFacialAnimation(clip, false, 0, 34);
    EXPECT_NEAR(avatar.renderer->GetBlendShapeWeight(0), 6.0f * (3.804f - 2.5f), 1e-3f);
    avatar.face->PlayFacialAnimation(clip, false, 0, 67);
    // The special treatment is confined to the silent opening key; z = -5 gives the ordinary 6 x
    // |-5 - 3.804| = 52.824.
    EXPECT_NEAR(avatar.renderer->GetBlendShapeWeight(0), 6.0f * 8.804f, 1e-3f);
}

// An eye binding keeps the rotation on a bone, so this reads the transform and not a shape weight.
TEST_F(FacialAnimationPlayerTest, AvatarEyesTurnTheEyeBonesThroughTheMapper) {
    AvatarFace avatar(scene);
    auto clip = avatar.face->ConstructFacialAnimationClip("dialogue", "talk", "StandingNormal", InteractionAnimationType::Null);
    auto keys = std::make_shared<RotationChannel::KeyList>(RotationChannel::KeyList{{0, 50, 0}});
    // The "talk" record has no eye channel, so one is added under the source name; the binding
    // leads it to the object "Eye_L".
    clip->AddAnimationChannel(std::make_shared<RotationChannel>("L_Eyeball_Jnt_00", keys, false, false, false, false, 30));
    RenderTime::SetCurrentTimeMS(0);
    avatar.face->PlayFacialAnimation(clip, false, 0, 0);
    // (0, 50, 0) x 0.4 = (0, 20, 0), mapped (-z, -y, x) = (0, -20, 0), turned by minus that.
    const engine::Vector3 euler = avatar.eye->LocalRotation().EulerAngles();
    // The sign is turned twice, by the left eye's mapper and by the final turn, so a positive key
    // ends as a positive angle.
    EXPECT_NEAR(euler.y, 20.0f, 0.05f);
}

} // namespace
} // namespace qv::test
