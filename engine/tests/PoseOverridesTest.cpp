/*
 * Checks that values held by PoseOverrides win over the animator and over direct writes, frame
 * after frame, until they are released. The fixture builds one actor with an animated bone and a
 * face that has a blend shape. Each test drives it through a Loop and a FrameStepper at 0.1 s per
 * frame, so results depend on step counts and not on real time.
 */
#include "engine/PoseOverrides.h"

#include "engine/Animator.h"
#include "engine/FrameStepper.h"
#include "engine/Loop.h"
#include "engine/Mesh.h"
#include "engine/Renderer.h"
#include "engine/Scene.h"

#include <gtest/gtest.h>

#include <memory>

using namespace engine;

namespace {

// "Jaw" turns 90 degrees about x over 1 s, over and over.
constexpr const char* kController = R"({
  "name": "jaw",
  "clips": [{"name": "chew", "loop": true, "curves": [
    {"path": "Jaw", "property": "localRotation.x", "interpolation": "linear", "keys": [[0, 0], [1, 0.70710678]]},
    {"path": "Jaw", "property": "localRotation.w", "interpolation": "linear", "keys": [[0, 1], [1, 0.70710678]]}]}],
  "layers": [{"name": "Base", "defaultState": "Chew", "states": [{"name": "Chew", "clip": "chew"}]}]
})";

class PoseOverridesTest : public ::testing::Test {
protected:
    // The clip's curves address the bone by the path "Jaw", so the child of the animated object
    // must carry just that name. The face is a separate child which the clip does not touch.
    void SetUp() override {
        root = scene.CreateObject("Actor");
        jaw = &scene.CreateObject("Jaw", &root->GetTransform())->GetTransform();
        Object* head = scene.CreateObject("Head", &root->GetTransform());
        mesh = std::make_unique<Mesh>("Face");
        mesh->SetVertices({{0, 0, 0}});
        // One vertex with one shape is enough: the tests only read weights back, at index 0.
        mesh->AddBlendShapeFrame("Open", 100.0f, {{0, 1, 0}}, {}, {});
        face = head->AddComponent<SkinnedMeshRenderer>();
        // The renderer gets a plain pointer, and the fixture keeps ownership of the mesh.
        face->SetSharedMesh(mesh.get());
        animator = root->AddComponent<Animator>();
        animator->SetController(AnimatorController::FromJson(Json::parse(kController)));
        overrides = root->AddComponent<PoseOverrides>();
    }

    Scene scene;
    Object* root = nullptr;
    Transform* jaw = nullptr;
    std::unique_ptr<Mesh> mesh;
    SkinnedMeshRenderer* face = nullptr;
    Animator* animator = nullptr;
    PoseOverrides* overrides = nullptr;
};

TEST_F(PoseOverridesTest, HeldRotationWinsOverTheAnimatorEveryFrame) {
    Loop loop(scene);
    FrameStepper stepper(loop, 0.1f);
    // Three frames take the clip off its first key, where x is 0 and a working animator could not
    // be told from an idle one.
    stepper.Step(3);
    const Quaternion animated = jaw->LocalRotation();
    EXPECT_GT(std::abs(animated.x), 0.05f);  // the animator moves it

    const Quaternion held = Quaternion::Euler(0, 0, 20);
    overrides->SetLocalRotation(*jaw, held);
    EXPECT_TRUE(Quaternion::Angle(jaw->LocalRotation(), held) < 0.01f);  // written at once
    // The animator keeps running during these frames. The held rotation can only survive if it is
    // written after the animator's own value.
    for (int i = 0; i < 5; ++i) {
        stepper.Step();
        EXPECT_LT(Quaternion::Angle(jaw->LocalRotation(), held), 0.01f) << "frame " << i;
    }
    // A second value for the same bone replaces the first.
    overrides->SetLocalRotation(*jaw, Quaternion::Identity());
    // Overrides are kept per bone, so setting one twice must not leave two entries.
    EXPECT_EQ(overrides->BoneCount(), 1u);

    overrides->ReleaseBone(*jaw);
    EXPECT_FALSE(overrides->HasBone(*jaw));
    // 3 + 5 + 3 frames make 1.1 s, which wraps to 0.1 s in the 1 s clip. There x is about 0.07,
    // just clear of the 0.05 limit; at 1.0 s it would be near 0 and the check would fail.
    stepper.Step(3);  // 1.1 s: not where the loop starts again
    EXPECT_GT(std::abs(jaw->LocalRotation().x), 0.05f);  // the animator has it back
}

TEST_F(PoseOverridesTest, BlendShapeWeightsAreWrittenAgainAfterOthersChangeThem) {
    Loop loop(scene);
    FrameStepper stepper(loop, 0.1f);
    overrides->SetBlendShapeWeight(*face, 0, 40.0f);
    EXPECT_FLOAT_EQ(face->GetBlendShapeWeight(0), 40.0f);
    // A direct write goes through at first; the override puts 40 back during the next frame.
    face->SetBlendShapeWeight(0, 90.0f);
    stepper.Step();
    EXPECT_FLOAT_EQ(face->GetBlendShapeWeight(0), 40.0f);
    EXPECT_EQ(overrides->BlendShapeCount(), 1u);
}

TEST_F(PoseOverridesTest, DestroyedTargetsAreDropped) {
    Loop loop(scene);
    FrameStepper stepper(loop, 0.1f);
    overrides->SetLocalRotation(*jaw, Quaternion::Euler(10, 0, 0));
    overrides->SetBlendShapeWeight(*face, 0, 10.0f);
    // One target goes with its whole object, the other as a single component while its object
    // stays. Both kinds of loss must clear the entry.
    scene.Destroy(&jaw->GetObject());
    scene.Destroy(face);
    // The entries are checked after two frames, so the test does not ask for them to vanish at the
    // moment of the Destroy calls.
    stepper.Step(2);
    EXPECT_EQ(overrides->BoneCount(), 0u);
    EXPECT_EQ(overrides->BlendShapeCount(), 0u);
}

} // namespace
