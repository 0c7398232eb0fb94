// The state stores: bones, the avatar root, blend-shape weights, a transform and a camera are put
// back as they were when their scope closes, and what was destroyed meanwhile is skipped.
#include "avatar/stores/AnimatorStore.h"
#include "avatar/stores/BlendShapeStore.h"
#include "avatar/stores/BoneStore.h"
#include "avatar/stores/CameraStateStore.h"
#include "avatar/stores/RootBoneStore.h"
#include "avatar/stores/TransformStore.h"
#include "engine/AnimatorController.h"
#include "engine/Camera.h"
#include "engine/Json.h"
#include "engine/Mesh.h"
#include "engine/Object.h"
#include "engine/Renderer.h"
#include "engine/Scene.h"
#include "tools/dovina_body/SyntheticDovinaBody.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using engine::Quaternion;
using engine::Vector3;

// Compares by the length of the difference, so the 1e-4 tolerance covers the three axes together.
void ExpectNear(const Vector3& a, const Vector3& b, const char* what) {
    EXPECT_NEAR((a - b).Magnitude(), 0.0f, 1e-4f) << what << " (" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y << ", " << b.z << ")";
}

class StateStoresTest : public ::testing::Test {
protected:
    // The scene owns the object; the returned pointer is good only until that object is destroyed
    // or the fixture goes.
    engine::Transform* Bone(const char* name, engine::Transform* parent, Vector3 position) {
        engine::Transform* t = &scene_.CreateObject(name, parent)->GetTransform();
        t->SetLocalPosition(position);
        return t;
    }
    engine::Scene scene_;
};

TEST_F(StateStoresTest, BonesTakeTheReferencePoseAndComeBack) {
    engine::Transform* hips = Bone("hips", nullptr, {0, 1, 0});
    engine::Transform* spine = Bone("spine", hips, {0, 0.5f, 0});
    engine::Transform* refHips = Bone("ref hips", nullptr, {0, 2, 0});
    engine::Transform* refSpine = Bone("ref spine", refHips, {0, 0.25f, 0});
    refSpine->SetLocalScale({2, 2, 2});

    // Bones and references pair up by index: hips with ref hips, spine with ref spine. Local
    // values are copied, so the references need not hang in the same place in the scene.
    BoneStore store({hips, spine}, {refHips, refSpine});
    {
        auto scope = store.Store();
        ExpectNear(hips->LocalPosition(), {0, 2, 0}, "hips in the reference pose");
        ExpectNear(spine->LocalScale(), {2, 2, 2}, "spine in the reference pose");
        // A change made inside the scope must be lost too: closing writes the recorded pose
        // whatever the bone holds by then.
        spine->SetLocalPosition({5, 5, 5});
    }
    ExpectNear(hips->LocalPosition(), {0, 1, 0}, "hips back");
    ExpectNear(spine->LocalPosition(), {0, 0.5f, 0}, "spine back");
    ExpectNear(spine->LocalScale(), {1, 1, 1}, "spine scale back");

    // References of another length: every bone is its own reference.
    BoneStore own({hips, spine}, {refHips});
    // Moved after the store was made, so two poses are in play: opening the scope applies y = 1,
    // taken at construction, and closing it returns to y = 3, found at opening.
    hips->SetLocalPosition({0, 3, 0});
    auto scope = own.Store();
    ExpectNear(hips->LocalPosition(), {0, 1, 0}, "its own pose when the store was made");
    // The spine goes while the scope still holds a record of it, so Dispose has to notice the dead
    // bone and still restore the hips.
    scene_.DestroyImmediate(&spine->GetObject());
    scope.Dispose();
    ExpectNear(hips->LocalPosition(), {0, 3, 0}, "restored; the destroyed bone is skipped");
}

TEST_F(StateStoresTest, TheRootScopeCentresTheAvatarAndPutsItBackWhereItWas) {
    engine::Transform* world = Bone("world", nullptr, {10, 0, 0});
    // An uneven parent scale makes the world values differ from the local ones: the root at local
    // (1, 2, 3) stands at (10 + 2, 8, 1.5) = (12, 8, 1.5). To reach the world origin its local
    // position has to become (-5, 0, 0), so merely zeroing the local values would fail here.
    world->SetLocalScale({2, 4, 0.5f});
    engine::Transform* root = Bone("root", world, {1, 2, 3});
    root->SetLocalRotation(Quaternion::Euler({0, 90, 0}));
    engine::Transform* hips = Bone("hips", root, {0, 1, 0});
    engine::Transform* refHips = Bone("ref", nullptr, {0, 0.9f, 0});
    // Declared before the root store, which keeps a pointer to it and still needs it when it
    // closes.
    BoneStore bones({hips}, {refHips});
    {
        // No Dispose is called in this block; the destructor has to close the open scope, for the
        // root and for the bones.
        RootBoneStore store(root, &bones);
        store.Store();
        ExpectNear(root->Position(), {0, 0, 0}, "at the world origin");
        ExpectNear(root->LossyScale(), {1, 1, 1}, "at unit world scale");
        ExpectNear(hips->LocalPosition(), {0, 0.9f, 0}, "bones in the reference pose");
        root->SetLocalPosition({7, 7, 7});
        hips->SetLocalPosition({1, 1, 1});
    }
    ExpectNear(root->LocalPosition(), {1, 2, 3}, "root back");
    ExpectNear(root->LocalScale(), {1, 1, 1}, "root scale back");
    EXPECT_NEAR(Quaternion::Angle(root->LocalRotation(), Quaternion::Euler({0, 90, 0})), 0.0f, 1e-3f);
    ExpectNear(hips->LocalPosition(), {0, 1, 0}, "bones back");
}

TEST_F(StateStoresTest, RootAndBoneScopesNestEachClosingWhatItOpened) {
    engine::Transform* root = Bone("root", nullptr, {1, 2, 3});
    root->SetLocalRotation(Quaternion::Euler({0, 90, 0}));
    engine::Transform* hips = Bone("hips", root, {0, 1, 0});
    engine::Transform* refHips = Bone("ref", nullptr, {0, 0.9f, 0});
    BoneStore bones({hips}, {refHips});
    RootBoneStore store(root, &bones);
    store.Store();
    // A value unlike both the rest pose (1) and the reference pose (0.9), so the inner close can
    // be told from the outer one.
    hips->SetLocalPosition({0, 0.5f, 0});
    // A second Store on the same object opens a nested scope: it records the hips at 0.5 and
    // applies the reference again. Each Dispose then closes the latest scope still open, so the
    // records have to be kept as a stack.
    store.Store();
    ExpectNear(hips->LocalPosition(), {0, 0.9f, 0}, "the inner scope takes the reference pose again");
    hips->SetLocalPosition({4, 4, 4});
    store.Dispose();
    ExpectNear(root->Position(), {0, 0, 0}, "the outer scope still holds the root at the origin");
    ExpectNear(hips->LocalPosition(), {0, 0.5f, 0}, "the inner close gives back what the inner scope found");
    store.Dispose();
    ExpectNear(root->LocalPosition(), {1, 2, 3}, "the outer close puts the root back");
    EXPECT_NEAR(Quaternion::Angle(root->LocalRotation(), Quaternion::Euler({0, 90, 0})), 0.0f, 1e-3f);
    ExpectNear(hips->LocalPosition(), {0, 1, 0}, "and the bones as they were before both");
    // One Dispose more than there were Stores; it must neither fail nor apply an old record again.
    store.Dispose();
    ExpectNear(root->LocalPosition(), {1, 2, 3}, "a close with nothing open does nothing");
}

TEST_F(StateStoresTest, TransformCameraAndBlendShapeStoresRestoreWhatTheyRecorded) {
    auto* cameraObject = scene_.CreateObject("camera");
    auto* camera = cameraObject->AddComponent<engine::Camera>();
    cameraObject->GetTransform().SetLocalPosition({1, 2, 3});
    camera->SetViewportRect(engine::Rect(0.25f, 0.25f, 0.5f, 0.5f));
    camera->SetBackgroundColor(engine::Color(1, 0, 0, 1));
    {
        // With true the camera is also reset once its state is recorded: the transform to the
        // origin, the viewport to full width and the background to zero alpha.
        CameraStateStore store(camera, true);
        ExpectNear(cameraObject->GetTransform().LocalPosition(), {0, 0, 0}, "reset position");
        EXPECT_EQ(camera->ViewportRect().width, 1.0f);
        EXPECT_EQ(camera->BackgroundColor().a, 0.0f);
        camera->SetBackgroundColor(engine::Color(0, 1, 0, 1));
    }
    ExpectNear(cameraObject->GetTransform().LocalPosition(), {1, 2, 3}, "camera back");
    EXPECT_EQ(camera->ViewportRect().x, 0.25f);
    EXPECT_EQ(camera->BackgroundColor().r, 1.0f);

    {
        // With false the transform is left where it is but still recorded, so the later move to
        // (9, 9, 9) is undone.
        TransformStore kept(&cameraObject->GetTransform(), false);
        ExpectNear(cameraObject->GetTransform().LocalPosition(), {1, 2, 3}, "not reset");
        cameraObject->GetTransform().SetLocalPosition({9, 9, 9});
    }
    ExpectNear(cameraObject->GetTransform().LocalPosition(), {1, 2, 3}, "transform back");

    const auto body = SyntheticDovinaBody::Make();
    // Weights 0 and 1 are used below, so the mesh needs at least two blend shapes.
    ASSERT_GT(body.mesh->BlendShapeCount(), 1);
    auto* renderer = scene_.CreateObject("body")->AddComponent<engine::SkinnedMeshRenderer>();
    // The renderer gets a bare pointer, so body has to outlive it; the renderer is destroyed
    // below, before body leaves scope.
    renderer->SetSharedMesh(body.mesh.get());
    renderer->SetBlendShapeWeight(1, 40.0f);
    {
        BlendShapeStore store(renderer);
        // Shape 0 had no weight set beforehand. It must return to 0, so the store has to record
        // zero weights as well as the others.
        renderer->SetBlendShapeWeight(0, 100.0f);
        renderer->SetBlendShapeWeight(1, 0.0f);
    }
    EXPECT_EQ(renderer->GetBlendShapeWeight(0), 0.0f);
    EXPECT_EQ(renderer->GetBlendShapeWeight(1), 40.0f);
    BlendShapeStore gone(renderer);
    scene_.DestroyImmediate(&renderer->GetObject());
    gone.Dispose(); // the renderer went meanwhile: nothing to put back, no crash
}

TEST_F(StateStoresTest, AnAnimatorStoreDetachesAndPutsControllerParametersAndStateBack) {
    // The values set below differ from these defaults (speed 2.5 against 1, count 3 against 0, on
    // true against false, state B against A). Attaching the controller again with its defaults
    // would therefore not pass.
    const auto controller = engine::AnimatorController::FromJson(engine::Json::parse(R"({
        "name": "c",
        "parameters": [{"name": "speed", "type": "float", "default": 1}, {"name": "count", "type": "int", "default": 0},
                       {"name": "on", "type": "bool", "default": false}, {"name": "go", "type": "trigger"}],
        "layers": [{"name": "Base", "defaultState": "A", "states": [{"name": "A"}, {"name": "B"}]}]})"));
    ASSERT_TRUE(controller);
    auto* animator = scene_.CreateObject("avatar")->AddComponent<engine::Animator>();
    // In manual mode time advances through the explicit Update call, which keeps the state's time
    // under the test's control.
    animator->SetUpdateMode(engine::AnimatorUpdateMode::Manual);
    animator->SetController(controller);
    animator->SetCullingMode(engine::AnimatorCullingMode::CullCompletely);
    animator->SetFloat("speed", 2.5f);
    animator->SetInteger("count", 3);
    animator->SetBool("on", true);
    animator->Play("B", 0, 0.0f);
    // Moves B past its start, so that the restored time is told apart from a state that was simply
    // played again from 0.
    animator->Update(0.25f);
    const float time = animator->GetCurrentAnimatorStateInfo(0).normalizedTime;
    {
        // Detaching drops the controller, and the parameters and state live with it. The store
        // must therefore record them first and, on closing, attach the controller before it writes
        // them back.
        AnimatorStore store(animator, true);
        EXPECT_EQ(animator->Controller(), nullptr) << "detached";
        EXPECT_EQ(animator->CullingMode(), engine::AnimatorCullingMode::AlwaysAnimate);
    }
    EXPECT_EQ(animator->Controller(), controller.get());
    EXPECT_EQ(animator->CullingMode(), engine::AnimatorCullingMode::CullCompletely);
    EXPECT_EQ(animator->GetFloat("speed"), 2.5f);
    EXPECT_EQ(animator->GetInteger("count"), 3);
    EXPECT_TRUE(animator->GetBool("on"));
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("B"));
    EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, time, 1e-4f);

    // Without a controller only the culling mode is kept and put back.
    animator->SetController(nullptr);
    {
        AnimatorStore store(animator, true);
        // There are no parameters or layers to read here, so the store must work with a null
        // controller and still undo this change.
        animator->SetCullingMode(engine::AnimatorCullingMode::CullUpdateTransforms);
    }
    EXPECT_EQ(animator->Controller(), nullptr);
    EXPECT_EQ(animator->CullingMode(), engine::AnimatorCullingMode::CullCompletely);
}

} // namespace
} // namespace qv
