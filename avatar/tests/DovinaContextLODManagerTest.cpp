// The level of detail: the distance-and-facing rule for a table of placements (policy and the
// prepared job agree), and the manager switching an avatar's mask and skinning as the rule says.
#include "avatar/periphery/DovinaContextLODManager.h"
#include "avatar/periphery/LODJobs.h"
#include "avatar/tests/TestAvatarContext.h"
#include "engine/Camera.h"
#include "engine/Log.h"
#include "engine/Loop.h"
#include "engine/Object.h"
#include "engine/Scene.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using engine::Vector3;
using test::TestAvatarContext;

// Tests the level-of-detail rule from two sides: directly, by asking the policy and the job about
// a table of head placements, and through a manager driven by whole frames. The fixture gives the
// context a head transform, and the tests move that head while the camera stays in place.
// Registrations and the manager instance are static state reached through static calls, so the
// second test ends by emptying the list.
class DovinaLODTest : public ::testing::Test {
protected:
    void SetUp() override {
        camera_ = scene_.CreateObject("Camera")->AddComponent<engine::Camera>();
        avatar_ = scene_.CreateObject("Avatar");
        head_ = scene_.CreateObject("head", &avatar_->GetTransform());
        context_ = avatar_->AddComponent<TestAvatarContext>();
        context_->head = engine::Ref<engine::Transform>(&head_->GetTransform());
    }
    // The head at a distance in front of the camera, turned by yaw from facing the camera.
    void Place(float distance, float yaw) {
        head_->GetTransform().SetPosition({0, 0, distance});
        // With yaw 0 the head is turned 180 degrees and looks back at the camera; yaw 180 makes a
        // full turn, and the head looks the same way as the camera.
        head_->GetTransform().SetEulerAngles({0, 180.0f + yaw, 0});
    }
    engine::Scene scene_;
    engine::Camera* camera_ = nullptr;
    engine::Object* avatar_ = nullptr;
    engine::Object* head_ = nullptr;
    TestAvatarContext* context_ = nullptr;
};

TEST_F(DovinaLODTest, TheDistancePolicyAndTheJobFollowFacingAndDistance) {
    struct Case {
        float distance, yaw;
        DovinaLODFlags expected;
    };
    // The angle compared is the one between the camera's forward and the head's, which is 180 less
    // the size of the yaw. Below 90 counts as facing away: yaw 135 leaves 45 and gives All, yaw
    // -60 leaves 120 and gives None. The pairs 4.99 and 5, and 89 and 91, sit on either side of
    // the two limits.
    const Case cases[] = {
        {2.0f, 0.0f, DovinaLODFlags::None},    // facing the camera, near
        {4.99f, 0.0f, DovinaLODFlags::None},
        {5.0f, 0.0f, DovinaLODFlags::All},     // at the distance: far
        {12.0f, 0.0f, DovinaLODFlags::All},
        {2.0f, 180.0f, DovinaLODFlags::All},   // facing away, near
        {20.0f, 180.0f, DovinaLODFlags::All},
        {2.0f, 135.0f, DovinaLODFlags::All},   // head forward 45 degrees from the camera's forward
        {2.0f, 89.0f, DovinaLODFlags::None},   // 91 degrees: facing enough
        {2.0f, 91.0f, DovinaLODFlags::All},    // 89 degrees: away
        {2.0f, -60.0f, DovinaLODFlags::None},
    };
    DovinaDistanceBasedLODPolicy policy(90.0f, 5.0f);
    // Scale 3 makes the camera vector three units long while the expected flags stay the same, so
    // the rule must not depend on a vector of length one.
    for (const float cameraScale : {1.0f, 3.0f}) {
        camera_->GetTransform().SetLocalScale({cameraScale, cameraScale, cameraScale});
        // Begin takes the camera's direction for the flags asked afterwards, so it has to run
        // again after the scale has changed. The job below is handed the same vector.
        policy.Begin(*camera_);
        EXPECT_NEAR((policy.cameraVector - Vector3{0, 0, cameraScale}).Magnitude(), 0.0f, 1e-5f) << "the camera's forward with its scale";
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "distance " << c.distance << " yaw " << c.yaw << " camera scale " << cameraScale);
            Place(c.distance, c.yaw);
            const DovinaLOD lod(context_);
            EXPECT_EQ(policy.GetLODFlag(*camera_, lod), c.expected);

            // The job gets no angle or distance limit here and runs on its own defaults, which
            // therefore have to agree with the policy's 90 degrees and 5 units.
            LODJobs job;
            job.cameraVector = policy.cameraVector;
            job.cameraPosition = camera_->GetTransform().Position();
            const Vector3 position = head_->GetTransform().Position();
            const engine::Quaternion rotation = head_->GetTransform().Rotation();
            job.Run(std::span(&position, 1), std::span(&rotation, 1));
            ASSERT_EQ(job.results.size(), 1u);
            EXPECT_EQ(job.results[0], c.expected == DovinaLODFlags::None ? 0 : 1);
        }
    }
}

TEST_F(DovinaLODTest, TheManagerSwitchesMaskAndSkinningAndGivesTheRecordedQualityBack) {
    engine::Loop loop(scene_);
    auto* body = scene_.CreateObject("Body", &avatar_->GetTransform())->AddComponent<engine::SkinnedMeshRenderer>();
    body->SetQuality(engine::SkinQuality::Bone2);
    auto* combined = scene_.CreateObject("Combined", &avatar_->GetTransform())->AddComponent<engine::SkinnedMeshRenderer>();
    combined->SetQuality(engine::SkinQuality::Bone2);
    context_->body = engine::Ref<engine::SkinnedMeshRenderer>(body);
    context_->combined = engine::Ref<engine::SkinnedMeshRenderer>(combined);

    auto* manager = scene_.CreateObject("LOD")->AddComponent<DovinaContextLODManager>();
    ASSERT_EQ(DovinaContextLODManager::Instance(), manager);
    DovinaContextLODManager::Add(context_);
    DovinaContextLODManager::Add(context_);
    DovinaContextLODManager::Add(nullptr);
    EXPECT_EQ(DovinaContextLODManager::Count(), 1u) << "once, and nothing for no context";

    Place(2.0f, 0.0f);
    loop.RunFrame(1.0f / 60.0f);
    EXPECT_EQ(context_->flags, DovinaLODFlags::None) << "no main camera: nothing changes yet";
    manager->mainCamera = engine::Ref<engine::Camera>(camera_);
    loop.RunFrame(1.0f / 60.0f);
    EXPECT_EQ(context_->flags, DovinaLODFlags::None);
    EXPECT_EQ(context_->maskAttached, 0);

    Place(2.0f, 180.0f);
    loop.RunFrame(1.0f / 60.0f);
    EXPECT_EQ(context_->flags, DovinaLODFlags::All);
    EXPECT_EQ(context_->maskAttached, 1);
    EXPECT_EQ(combined->Quality(), engine::SkinQuality::Bone1);
    loop.RunFrame(1.0f / 60.0f);
    EXPECT_EQ(context_->maskAttached, 1) << "only on a change";

    // Changed after the context was added, to tell two sources apart: the combined renderer
    // returns to Bone2, recorded on adding, where a fresh look at the body would give Bone4.
    body->SetQuality(engine::SkinQuality::Bone4);
    Place(2.0f, 0.0f);
    loop.RunFrame(1.0f / 60.0f);
    EXPECT_EQ(context_->flags, DovinaLODFlags::None);
    EXPECT_EQ(context_->maskDetached, 1);
    EXPECT_EQ(combined->Quality(), engine::SkinQuality::Bone2) << "the body's quality when the context was added";

    // A policy of one's own replaces the default.
    struct Always : IDovinaLODPolicy {
        int begun = 0, ended = 0;
        void Begin(const engine::Camera&) override { ++begun; }
        DovinaLODFlags GetLODFlag(const engine::Camera&, const DovinaLOD&) override { return DovinaLODFlags::DisableSwingBone; }
        void End() override { ++ended; }
    } always;
    // The policy is handed over by address and lives in this test, so it has to stay alive while
    // it is set; passing null later takes it out again. One frame calls Begin and End once each.
    manager->SetLODPolicy(&always);
    loop.RunFrame(1.0f / 60.0f);
    EXPECT_EQ(context_->flags, DovinaLODFlags::DisableSwingBone);
    EXPECT_EQ(always.begun, 1);
    EXPECT_EQ(always.ended, 1);
    manager->SetLODPolicy(nullptr);
    EXPECT_EQ(&manager->LODPolicy(), &DovinaContextLODManager::DistanceBasedLodPolicy());

    {
        engine::LogCapture log;
        scene_.CreateObject("Second")->AddComponent<DovinaContextLODManager>();
        EXPECT_TRUE(log.Contains(DovinaContextLODManager::AlreadyCreatedMessage));
        EXPECT_EQ(DovinaContextLODManager::Instance(), manager) << "the first stays the instance";
    }

    scene_.DestroyImmediate(&manager->GetObject());
    EXPECT_EQ(DovinaContextLODManager::Instance(), nullptr);
    // Destroying the manager clears the instance but not the list of contexts. With no instance
    // this call does nothing, and the count stays at 1.
    DovinaContextLODManager::Remove(context_);
    EXPECT_EQ(DovinaContextLODManager::Count(), 1u) << "a destroyed manager ignores removals";

    // A new manager takes registrations again.
    scene_.CreateObject("Third")->AddComponent<DovinaContextLODManager>();
    // The same call now takes effect, since a manager is there again, and it leaves the static
    // list empty for whatever test runs next.
    DovinaContextLODManager::Remove(context_);
    EXPECT_EQ(DovinaContextLODManager::Count(), 0u);
}

} // namespace
} // namespace qv
