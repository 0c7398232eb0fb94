// The contact shadows on hand-made rigs: where the projectors hang and how they turn and fade,
// what they land on, and the darkening they draw on the floor.
#include "characters/shadow/DovinaContactShadow.h"
#include "characters/shadow/Projector.h"
#include "characters/shadow/QuorvaneContactShadow.h"

#include "engine/Camera.h"
#include "engine/Graphics.h"
#include "engine/Image.h"
#include "engine/LayerMask.h"
#include "engine/Loop.h"
#include "engine/Material.h"
#include "engine/Mesh.h"
#include "engine/Object.h"
#include "engine/PngCodec.h"
#include "engine/Renderer.h"
#include "engine/Scene.h"
#include "engine/Shader.h"
#include "engine/Texture.h"
#include "engine/Transform.h"
#include "engine/tests/RenderTestUtil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace qv {
namespace {

using engine::Object;
using engine::Vector3;

// The shadow code reads no time, so these tests depend on how many frames run and not on their
// length.
constexpr float kFrame = 1.0f / 30.0f;

// Every test gets a fresh scene and loop, with helpers to build a rig and a floor in it.
class ContactShadowTest : public ::testing::Test {
protected:
    engine::Scene scene;
    // Declared after the scene, which it is constructed from.
    engine::Loop loop{scene};

    void Frames(int n = 1) {
        for (int i = 0; i < n; ++i) loop.RunFrame(kFrame);
    }

    // The position is local to the parent, so world positions are the sums down the chain as long
    // as nothing is scaled or turned.
    Object* Child(Object* parent, const char* name, Vector3 local = {}) {
        Object* o = scene.CreateObject(name, &parent->GetTransform());
        o->GetTransform().SetLocalPosition(local);
        return o;
    }

    // The own characters' rig: feet 0.2 apart, ankles 0.09 above the origin, toes ahead of them.
    struct Rig {
        Object* actor = nullptr;
        Object* lAnkle = nullptr;
        // Stays null when the rig is built without a right ankle.
        Object* rAnkle = nullptr;
    };
    // Either flag breaks one lookup: without the "Transform" level ROOT_PATH leads nowhere, and
    // without the right ankle only that joint is missing.
    Rig OwnRig(bool withTransform = true, bool withRightAnkle = true) {
        Rig rig;
        rig.actor = scene.CreateObject("Actor");
        Object* top = withTransform ? Child(rig.actor, "Transform") : rig.actor;
        Object* root = Child(top, "Mid_Root_Jnt_00");
        // The ankle height follows from the chain: 0.95 - 0.45 - 0.41 = 0.09.
        Object* hips = Child(root, "Mid_Spine_Jnt_00", {0, 0.95f, 0});
        Object* lKnee = Child(hips, "L_Leg_Jnt_01", {-0.1f, -0.45f, 0});
        rig.lAnkle = Child(lKnee, "l_leg_jnt_02", {0, -0.41f, 0});  // names compare ignoring case
        Child(rig.lAnkle, "L_Leg_Jnt_04", {0, -0.09f, 0.14f});
        if (withRightAnkle) {
            Object* rKnee = Child(hips, "R_Leg_Jnt_01", {0.1f, -0.45f, 0});
            rig.rAnkle = Child(rKnee, "R_Leg_Jnt_02", {0, -0.41f, 0});
            Child(rig.rAnkle, "R_Leg_Jnt_04", {0, -0.09f, 0.14f});
        }
        return rig;
    }

    // Mesh and material are fixture members because the floor's components are given plain
    // pointers to them.
    engine::Mesh floorMesh{"Floor"};
    std::unique_ptr<engine::Material> floorMaterial;
    // A level 4 by 4 square at height 0, whose layer decides whether the projectors may land on
    // it.
    Object* Floor(int layer) {
        floorMesh.SetVertices({{-2, 0, -2}, {2, 0, -2}, {2, 0, 2}, {-2, 0, 2}});
        floorMesh.SetNormals({Vector3::Up(), Vector3::Up(), Vector3::Up(), Vector3::Up()});
        floorMesh.SetTriangles({0, 2, 1, 0, 3, 2});
        // Projectors choose receivers by their renderers' bounds, so the bounds have to match the
        // vertices just set.
        floorMesh.RecalculateBounds();
        floorMaterial = std::make_unique<engine::Material>("Quorvane/QuorvaneMobile-SimpleColor-CG");
        floorMaterial->SetMainColor({0.8f, 0.8f, 0.8f, 1.0f});
        Object* floor = scene.CreateObject("Floor");
        floor->SetLayer(layer);
        floor->AddComponent<engine::MeshFilter>()->SetSharedMesh(&floorMesh);
        floor->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(floorMaterial.get());
        return floor;
    }
};

// Null when the reference is empty or its object has no projector.
Projector* ProjectorOf(const engine::Ref<Object>& object) { return object ? object->GetComponent<Projector>() : nullptr; }

TEST_F(ContactShadowTest, StartHangsADownwardProjectorUnderEachAnkleOnTheFloorLayerOnly) {
    const Rig rig = OwnRig();
    auto* shadow = rig.actor->AddComponent<QuorvaneContactShadow>();
    Frames(2);
    ASSERT_TRUE(shadow->validProjectionShadow);
    ASSERT_TRUE(shadow->leftProjectorGO && shadow->rightProjectorGO);
    EXPECT_EQ(shadow->leftProjectorGO->Name(), "LeftProjector");
    EXPECT_EQ(shadow->rightProjectorGO->Name(), "RightProjector");
    EXPECT_EQ(shadow->leftProjectorTransform->Parent(), &rig.lAnkle->GetTransform());
    EXPECT_EQ(shadow->rightProjectorTransform->Parent(), &rig.rAnkle->GetTransform());
    struct Case {
        engine::Transform* projector;
        Vector3 at;
    };
    // The expected height is the actor's 0 plus the default offset 0.08, not the ankles' 0.09; x
    // and z are the ankles' own.
    for (const Case& c : {Case{shadow->leftProjectorTransform.Get(), {-0.1f, 0.08f, 0}},
                          Case{shadow->rightProjectorTransform.Get(), {0.1f, 0.08f, 0}}}) {
        EXPECT_NEAR((c.projector->Position() - c.at).Magnitude(), 0.0f, 1e-4f) << c.projector->Name();
        // A dot product above 0.999 allows a tilt of about 2.6 degrees.
        EXPECT_GT(Vector3::Dot(c.projector->Forward(), Vector3::Down()), 0.999f) << c.projector->Name();
        Projector* p = c.projector->GetObject().GetComponent<Projector>();
        ASSERT_TRUE(p);
        EXPECT_TRUE(p->Orthographic());
        EXPECT_FLOAT_EQ(p->OrthographicSize(), 0.17f);
        EXPECT_FLOAT_EQ(p->AspectRatio(), 1.0f);
        EXPECT_FLOAT_EQ(p->NearClipPlane(), 0.0001f);
        EXPECT_FLOAT_EQ(p->FarClipPlane(), 1.0f);
        // The complement of the one receiving layer, the same mask Start builds.
        EXPECT_EQ(p->IgnoreLayers(), ~engine::LayerMask::GetMask("Water"));
        EXPECT_EQ(p->SharedMaterial()->GetShader()->Name(), "Quorvane/FX/QuorvaneMobile-ProjectorShadow-CG");
        EXPECT_TRUE(p->SharedMaterial()->GetTexture("_ShadowTex"));
        EXPECT_TRUE(p->SharedMaterial()->GetTexture("_FalloffTex"));
    }
    // The ankle's pitch and heading turn the projector, its roll does not.
    rig.lAnkle->GetTransform().SetRotation(engine::Quaternion::Euler(0, 30, 40));
    // The projector takes up the new ankle rotation only in the next LateUpdate.
    Frames();
    const Vector3 forward = shadow->leftProjectorTransform->Forward();
    // Had the 40 degree roll been kept, this dot product would be about cos 40, or 0.77.
    EXPECT_GT(Vector3::Dot(forward, Vector3::Down()), 0.999f);
    const Vector3 up = shadow->leftProjectorTransform->Up();
    EXPECT_NEAR(up.y, 0.0f, 1e-3f);
    // Once the projector points down, its up axis lies level and carries the heading. At 30
    // degrees it is about (0.5, 0, 0.87), and atan2 times degrees per radian gives 30 back.
    EXPECT_NEAR(std::atan2(up.x, up.z) * 57.29578f, 30.0f, 0.1f);
}

TEST_F(ContactShadowTest, ARigWithoutItsJointsStaysIdle) {
    struct Case {
        const char* what;
        bool withTransform;
        bool withRightAnkle;
    };
    // The first case loses the root and with it every joint; the second loses a single ankle, and
    // even the intact left foot must then get no projector.
    for (const Case& c : {Case{"no Transform level", false, true}, Case{"no right ankle", true, false}}) {
        const Rig rig = OwnRig(c.withTransform, c.withRightAnkle);
        auto* shadow = rig.actor->AddComponent<QuorvaneContactShadow>();
        Frames(2);
        EXPECT_FALSE(shadow->validProjectionShadow) << c.what;
        EXPECT_FALSE(shadow->leftProjectorGO.WasSet()) << c.what;
        EXPECT_EQ(scene.Find("LeftProjector", true), nullptr) << c.what;
        // Removed at once so that the next case's search by name cannot meet objects of this one.
        scene.DestroyImmediate(rig.actor);
    }
}

TEST_F(ContactShadowTest, TheShadowFadesAsTheActorRisesAboveTheProjectors) {
    struct Case {
        float height;
        float softness;
    };
    // Below and at the offset the excess clamps to 0 and the shadow is full; 0.13 is halfway
    // through the range, 0.18 is its end, and 0.5 shows that the result does not go negative.
    for (const Case& c : {Case{0.0f, 1.0f}, Case{0.08f, 1.0f}, Case{0.13f, 0.5f}, Case{0.18f, 0.0f}, Case{0.5f, 0.0f}}) {
        EXPECT_NEAR(BaseContactShadow::SoftnessAt(c.height, 0.08f), c.softness, 1e-5f) << c.height;
    }
    const Rig rig = OwnRig();
    auto* shadow = rig.actor->AddComponent<QuorvaneContactShadow>();
    Frames();
    // The same curve through the running component. Going from 0.13 down to 0 shows that a faded
    // shadow comes back to full strength when the actor sinks again.
    for (const Case& c : {Case{0.13f, 0.5f}, Case{0.0f, 1.0f}, Case{0.3f, 0.0f}}) {
        rig.actor->GetTransform().SetPosition({0, c.height, 0});
        // Softness reaches the materials in LateUpdate, so each new height needs a frame.
        Frames();
        EXPECT_NEAR(shadow->LFootMaterial->GetFloat("_Softness"), c.softness, 1e-4f) << c.height;
        EXPECT_NEAR(shadow->RFootMaterial->GetFloat("_Softness"), c.softness, 1e-4f) << c.height;
    }
}

TEST_F(ContactShadowTest, AnOffsetSetBeforeStartPlacesTheProjectorsWhenTheyAreMade) {
    const Rig rig = OwnRig();
    auto* shadow = rig.actor->AddComponent<QuorvaneContactShadow>();
    // No projectors exist yet, so this call only stores the offset for InitalizeProjector to
    // apply.
    shadow->SetProjectorsYOffset(0.2f);
    EXPECT_FALSE(shadow->leftProjectorGO.WasSet());
    Frames();
    // The actor stands at height 0, so the projector's height is the offset itself.
    EXPECT_NEAR(shadow->leftProjectorTransform->Position().y, 0.2f, 1e-4f);
    // The field alone moves nothing; the call does.
    shadow->YOffset = 0.5f;
    Frames();
    EXPECT_NEAR(shadow->leftProjectorTransform->Position().y, 0.2f, 1e-4f);
    shadow->SetProjectorsYOffset(0.05f);
    // Checked without a frame in between, because the call moves the projectors itself.
    EXPECT_NEAR(shadow->leftProjectorTransform->Position().y, 0.05f, 1e-4f);
    EXPECT_NEAR(shadow->rightProjectorTransform->Position().y, 0.05f, 1e-4f);
}

TEST_F(ContactShadowTest, ProjectorsLandOnTheFloorLayerWithinReachOnly) {
    const int water = engine::LayerMask::NameToLayer("Water");
    // Stops here if the layer has no index, since the mask below shifts by it.
    ASSERT_GE(water, 0);
    struct Case {
        const char* what;
        int floorLayer;
        float projectorHeight;
        Vector3 euler;
        bool lands;
    };
    // The first case has the floor 0.08 along the axis, inside the planes at 0.0001 and 1. Each
    // other case breaks one condition: the layer, the reach (1.5 against 1), or the direction,
    // where forward has no downward part.
    for (const Case& c : {Case{"floor below", water, 0.08f, {90, 0, 0}, true},
                          Case{"floor on another layer", engine::LayerMask::DefaultLayer, 0.08f, {90, 0, 0}, false},
                          Case{"floor beyond the far plane", water, 1.5f, {90, 0, 0}, false},
                          Case{"pointing sideways", water, 0.08f, {0, 0, 0}, false}}) {
        Object* floor = Floor(c.floorLayer);
        Object* holder = scene.CreateObject("P");
        holder->GetTransform().SetPosition({0, c.projectorHeight, 0});
        holder->GetTransform().SetEulerAngles(c.euler);
        auto* projector = holder->AddComponent<Projector>();
        projector->SetOrthographicSize(0.17f);
        projector->SetNearClipPlane(0.0001f);
        projector->SetFarClipPlane(1.0f);
        // Set by hand because this test uses a bare projector without the component that would
        // compute the mask.
        projector->SetIgnoreLayers(~(1 << water));
        const auto height = projector->FindReceiverHeight();
        EXPECT_EQ(height.has_value(), c.lands) << c.what;
        if (height) {
            EXPECT_NEAR(*height, 0.0f, 1e-5f) << c.what;
        }
        // Both go before the next case, or a floor left over could receive its projector.
        scene.DestroyImmediate(holder);
        scene.DestroyImmediate(floor);
    }
}

TEST_F(ContactShadowTest, AvatarShadowsAreSizedByTheFootAndTurnedWithTheToes) {
    Object* actor = scene.CreateObject("Avatar");
    Object* hips = Child(actor, "hips", {0, 0.95f, 0});
    Object* pelvis = Child(hips, "pelvis");
    // The feet inherit this scale, so the settings see 1.6 on each axis.
    pelvis->GetTransform().SetLocalScale({1.6f, 1.6f, 1.6f});
    Object* lFoot = Child(pelvis, "foot_L", {-0.06f, -0.5f, 0});
    // Divided by the inherited scale so that the toes end up 0.13 ahead in world units; the 0.05
    // drop does not count towards the length.
    Object* lToes = Child(lFoot, "toes_L", {0, -0.05f, 0.13f / 1.6f});
    Object* rFoot = Child(pelvis, "foot_R", {0.06f, -0.5f, 0});
    Child(rFoot, "toes_R", {0, -0.05f, 0.13f / 1.6f});
    auto* shadow = actor->AddComponent<DovinaContactShadow>();
    // At scale 1.6 with the toes 0.13 ahead, the plain size.
    const auto settings = shadow->GetShadowSettings(&lFoot->GetTransform(), &lToes->GetTransform());
    // Equal x and z scales give aspect 1, and (0.13 + 0.105) / 0.235 = 1 leaves the base size
    // unchanged.
    EXPECT_NEAR(settings.aspect, 1.0f, 1e-5f);
    EXPECT_NEAR(settings.size, 0.17f, 1e-4f);
    Frames(2);
    ASSERT_TRUE(shadow->validProjectionShadow);
    EXPECT_NEAR(ProjectorOf(shadow->leftProjectorGO)->OrthographicSize(), 0.17f, 1e-4f);
    // Left: the toes' rotation then (0, -180, 3).
    const engine::Quaternion expected = lToes->GetTransform().Rotation() * engine::Quaternion::Euler(0, -180, 3);
    // A quaternion and its negation are the same rotation, so the sign of the dot product is
    // dropped.
    EXPECT_GT(std::abs(engine::Quaternion::Dot(shadow->leftProjectorTransform->Rotation(), expected)), 0.9999f);
}

TEST_F(ContactShadowTest, DestroyingTheActorTakesTheProjectorsAlong) {
    const Rig rig = OwnRig();
    auto* shadow = rig.actor->AddComponent<QuorvaneContactShadow>();
    Frames();
    // A copy of the reference, because the component holding the original goes away with the
    // actor.
    const engine::Ref<Object> left = shadow->leftProjectorGO;
    ASSERT_TRUE(left);
    // Only the actor is destroyed; the projector hangs under its ankle and has to follow.
    scene.Destroy(rig.actor);
    Frames();
    EXPECT_FALSE(left);
}

// The picture: a floor seen from above, the feet over it; the floor darkens under each ankle and
// nowhere else.
TEST_F(ContactShadowTest, TheFloorDarkensUnderTheFeet) {
    engine::Graphics::Initialize();
    // The test reads rendered pixels, so it is skipped on any other backend.
    if (engine::Graphics::Backend() != engine::GraphicsBackend::OpenGL) GTEST_SKIP() << "no OpenGL device";
    Floor(engine::LayerMask::NameToLayer("Water"));
    const Rig rig = OwnRig();
    Object* cameraObject = scene.CreateObject("Camera");
    cameraObject->GetTransform().SetPosition({0, 1.5f, -1.2f});
    cameraObject->GetTransform().LookAt(Vector3{0, 0, 0});
    auto* camera = cameraObject->AddComponent<engine::Camera>();
    camera->SetBackgroundColor({0.2f, 0.3f, 0.5f, 1});
    constexpr int W = 160, H = 120;
    auto shoot = [&] { return rendertest::RenderToTexture(*camera, W, H)->ToImage(); };
    Frames();
    // Taken before the component is added, with the rig already in place, so the shadows are what
    // differs between the two pictures.
    const engine::Image bare = shoot();
    rig.actor->AddComponent<QuorvaneContactShadow>();
    Frames(2);
    const engine::Image shaded = shoot();
    if (const char* dir = std::getenv("QV_TEST_OUTPUT")) {
        engine::PngCodec::Save(bare, std::filesystem::path(dir) / "contact_shadow_off.png");
        engine::PngCodec::Save(shaded, std::filesystem::path(dir) / "contact_shadow_on.png");
    }
    // Mean of the three colour channels, from 0 to 255, at the pixel the point projects to.
    auto grey = [](const engine::Image& image, const Vector3& screen) {
        const engine::Color32 c = image.GetPixel(static_cast<int>(screen.x), static_cast<int>(screen.y));
        return (c.r + c.g + c.b) / 3.0f;
    };
    // Just ahead of each ankle and well inside its box, which reaches 0.17 from the ankle along x
    // and z.
    for (const Vector3 foot : {Vector3{-0.1f, 0, 0.03f}, Vector3{0.1f, 0, 0.03f}}) {
        const Vector3 at = camera->WorldToScreenPoint(foot);
        // The actor stands at height 0, so softness is 1 and a full shadow would leave 0.3 of the
        // brightness; the limit of 0.6 leaves room for the textures' own alpha.
        EXPECT_LT(grey(shaded, at), grey(bare, at) * 0.6f) << "under the foot at x " << foot.x;
    }
    // All lie outside both boxes, which together span x from -0.27 to 0.27 and z from -0.17 to
    // 0.17.
    for (const Vector3 away : {Vector3{0, 0, -0.4f}, Vector3{-0.6f, 0, 0.4f}, Vector3{0.5f, 0, -0.5f}}) {
        const Vector3 at = camera->WorldToScreenPoint(away);
        EXPECT_NEAR(grey(shaded, at), grey(bare, at), 2.0f) << "away from the feet at " << away.x << ", " << away.z;
    }
}

} // namespace
} // namespace qv
