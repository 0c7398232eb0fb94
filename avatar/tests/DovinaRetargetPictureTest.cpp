// The film's animations on the synthetic avatar: the built-in characters' controller, whose clips
// name the built-in skeleton's bones, plays on a live avatar context through the two humanoid
// rigs, and the recorded frames show the avatar posed away from its rest pose.
#include "AvatarKitFixture.h"
#include "animation/AnimationType.h"
#include "animation/AnimationUtilities.h"
#include "animation/InteractionAnimationType.h"
#include "avatar/context/DovinaContext.h"
#include "avatar/tests/AvatarPicture.h"
#include "engine/Animator.h"
#include "engine/AnimatorController.h"
#include "engine/Avatar.h"
#include "engine/Camera.h"
#include "engine/Graphics.h"
#include "engine/Object.h"
#include "engine/Texture.h"
#include "engine/Transform.h"
#include "tools/builtin_content/AnimationContent.h"

#include <cmath>
#include <fstream>
#include <sstream>

namespace qv {
namespace {

using test::AvatarPicture;

// Loads the rig whose bone names the built-in clips use. It serves as the animator's source
// avatar, beside the synthetic body's own avatar, which stays the target. The file is read and
// parsed afresh on each call.
std::shared_ptr<engine::Avatar> BuiltinRig() {
    std::ifstream in(std::string(QV_BUILTIN_RESOURCES) + "/Avatars/QuorvaneHumanoid.json");
    std::stringstream text;
    text << in.rdbuf();
    return engine::Avatar::FromJson(engine::Json::parse(text.str()));
}

// Writes the internal archive and goes no further. The initializer is readied in the test body,
// after the check for a device, so a skipped run does not load anything.
class DovinaRetargetPictureTest : public AvatarKitFixture {
protected:
    void SetUp() override {
        AvatarKitFixture::SetUp();
        WriteInternalArchive();
    }
};

TEST_F(DovinaRetargetPictureTest, TheFilmsAnimationsPoseTheSyntheticAvatar) {
    engine::Graphics::Initialize();
    if (engine::Graphics::Backend() != engine::GraphicsBackend::OpenGL) GTEST_SKIP() << "no OpenGL device";
    ReadyInitializer();
    DovinaContext* context = LiveAvatar();
    ASSERT_NE(context, nullptr);
    engine::Object* avatar = &context->GetObject();
    auto* animator = avatar->GetComponent<engine::Animator>();
    ASSERT_NE(animator, nullptr);
    ASSERT_TRUE(animator->GetAvatar() && animator->GetAvatar()->IsValid()) << "the humanoid description";
    engine::Transform* rightArm = animator->GetBoneTransform(engine::HumanBodyBones::RightUpperArm);
    ASSERT_NE(rightArm, nullptr);
    // Copied before a clip has played, since rightArm is a live transform. The arm angles recorded
    // and checked further down are measured from this value.
    const engine::Quaternion armRest = rightArm->Rotation();

    engine::Camera* camera = AvatarPicture::FrontCamera(scene_);
    const int w = 160, h = 220;
    // The baseline for the later comparisons, drawn while the animator has no controller from this
    // test.
    const auto rest = AvatarPicture::Draw(*camera, w, h);
    AvatarPicture::Keep(rest->EncodeToPNG(), "retarget-rest.png");
    const auto figure = [](const engine::Color& c) { return c.r + c.g + c.b > 0.1f; };
    // The limit is 160 * 220 / 30 = 1173 pixels of 35200. Without it, an avatar out of view would
    // surface later as a puzzling lack of change.
    ASSERT_GT(AvatarPicture::Count(*rest, figure), w * h / 30) << "the avatar is in the picture";

    // In manual mode time moves through the Update calls below, so the pose at a given second does
    // not depend on how fast the test runs.
    animator->SetUpdateMode(engine::AnimatorUpdateMode::Manual);
    animator->SetSourceAvatar(BuiltinRig());
    auto controller = engine::AnimatorController::FromJson(qv::tools::CharacterControllerJson("CharacterAnimatorController"));
    ASSERT_TRUE(controller);
    animator->SetController(controller);

    // Larger gestures have to change more of the picture. The comparison is strict: the wave must
    // alter at least 151 pixels.
    struct Case {
        const char* name;
        AnimationType type;
        const char* action;
        InteractionAnimationType role;
        float seconds;
        int atLeast;  // pixels changed from the rest picture
    };
    const Case cases[] = {
        {"idle", AnimationType::Idle, "idle", InteractionAnimationType::Null, 1.0f, 50},
        {"talk", AnimationType::Dialogue, "talk", InteractionAnimationType::Null, 1.0f, 80},
        {"wave", AnimationType::Interaction, "wave", InteractionAnimationType::Actor, 1.5f, 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case restarts its state at time 0 on layer 0. The zero-length update evaluates the
        // state at its start, and a single step then takes it to the case's time, so the order and
        // length of earlier clips do not matter.
        animator->Play(AnimationUtilities::BuildStateInfo(c.type, c.action, "StandingNormal", c.role, false), 0, 0.0f);
        animator->Update(0.0f);
        animator->Update(c.seconds);
        ASSERT_TRUE(animator->IsRetargeting());
        const auto posed = AvatarPicture::Draw(*camera, w, h);
        AvatarPicture::Keep(posed->EncodeToPNG(), std::string("retarget-") + c.name + ".png");
        const int changed = AvatarPicture::Differing(*rest, *posed, 0.1f);
        EXPECT_GT(changed, c.atLeast) << "the avatar is posed";
        RecordProperty(std::string("changed-") + c.name, changed);
        RecordProperty(std::string("arm-") + c.name, std::to_string(engine::Quaternion::Angle(armRest, rightArm->Rotation())));
        // Idle is judged by joint positions, not by an angle. In a T-pose the wrist is about level
        // with the shoulder and far out to the side, so a body left at rest would fail both
        // checks; retargeting has to bring the arms down.
        if (std::string(c.name) == "idle") {
            // The rig rests in a T-pose, the clips' rig with its arms hanging: at idle hers hang too.
            for (const auto& [arm, hand] : {std::pair{engine::HumanBodyBones::RightUpperArm, engine::HumanBodyBones::RightHand},
                                           std::pair{engine::HumanBodyBones::LeftUpperArm, engine::HumanBodyBones::LeftHand}}) {
                const engine::Vector3 shoulder = animator->GetBoneTransform(arm)->Position();
                const engine::Vector3 wrist = animator->GetBoneTransform(hand)->Position();
                EXPECT_LT(wrist.y, shoulder.y - 0.2f) << "the hand hangs below the shoulder";
                EXPECT_LT(std::fabs(wrist.x - shoulder.x), 0.1f) << "not out sideways";
            }
        } else {
            EXPECT_GT(engine::Quaternion::Angle(armRest, rightArm->Rotation()), 10.0f) << "the right arm moved";
        }
    }
    // Without the controller the avatar stands at rest again.
    animator->SetController(nullptr);
    // Up to 160 * 220 / 500 = 70 pixels may differ from the first picture, which leaves room for
    // small drawing differences but not for a pose that lingers.
    EXPECT_LE(AvatarPicture::Differing(*rest, *AvatarPicture::Draw(*camera, w, h), 0.1f), w * h / 500);
}

} // namespace
} // namespace qv
