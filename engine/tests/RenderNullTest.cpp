// The null device: no GL context, draws recorded.
#include "RenderTestUtil.h"

namespace {

using namespace engine;
using namespace rendertest;

// Each test body runs with the null device started and recording on. The body's locals are gone by
// the time TearDown runs, and the records hold plain pointers to its meshes, targets and cameras,
// so TearDown switches recording off, which drops the records, before it changes the device.
class RenderNull : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here makes GoogleTest skip the test body but still call TearDown, so the
        // automatic device comes back in that case too.
        ASSERT_TRUE(Graphics::Initialize(GraphicsBackend::Null));
        Graphics::SetRecording(true);
    }
    void TearDown() override {
        Graphics::SetRecording(false);
        // The device is global to the process. Without this step, later tests that ask for OpenGL
        // would find the null device and skip themselves.
        Graphics::Initialize(GraphicsBackend::Auto);
    }
};

// Frames of a long run would otherwise pile up draw records without end.
TEST(RenderNullRecording, KeepsNothingUnlessATestAsks) {
    // This test does not use the RenderNull fixture, because the fixture has recording on from the
    // start. It therefore has to start the null device and put the automatic one back itself.
    ASSERT_TRUE(Graphics::Initialize(GraphicsBackend::Null));
    EXPECT_FALSE(Graphics::Recording());
    LitScene s;
    RenderTexture target(8, 8, 24);
    s.camera->SetTargetTexture(&target);
    for (int i = 0; i < 3; ++i) s.camera->Render();
    EXPECT_TRUE(Graphics::Draws().empty());
    Graphics::SetRecording(true);
    s.camera->Render();
    EXPECT_FALSE(Graphics::Draws().empty());
    Graphics::SetRecording(false);
    EXPECT_TRUE(Graphics::Draws().empty()) << "switching recording off drops the records";
    Graphics::Initialize(GraphicsBackend::Auto);
}

TEST_F(RenderNull, CameraRenderRecordsTheClearAndEveryVisibleSubMesh) {
    EXPECT_EQ(Graphics::Backend(), GraphicsBackend::Null);
    EXPECT_EQ(Graphics::DeviceName(), "null");
    EXPECT_TRUE(Graphics::Recording());
    LitScene s;
    s.scene.Find("Back")->SetLayer(5);
    // The mask is all ones except bit 5, so the yellow quad, just moved to layer 5, leaves no
    // record while the box and the strip stay visible.
    s.camera->SetCullingMask(~(1 << 5));
    // A second sub-mesh on the box, drawn with the last material given.
    s.box->SetTriangles({0, 1, 2}, 1);
    RenderTexture target(32, 24, 24);
    s.camera->SetTargetTexture(&target);
    s.camera->Render();

    const auto& draws = Graphics::Draws();
    // One clear, one draw for the strip and two for the box's sub-meshes make 4. The check is
    // fatal because the code below indexes up to draws[2].
    ASSERT_EQ(draws.size(), 4u);
    EXPECT_EQ(draws[0].kind, DrawRecord::Kind::Clear);
    EXPECT_EQ(draws[0].clearColor, s.camera->BackgroundColor());
    EXPECT_TRUE(draws[0].clearsDepth);
    std::vector<std::pair<std::string, int>> meshes;
    for (std::size_t i = 1; i < draws.size(); ++i) {
        EXPECT_EQ(draws[i].kind, DrawRecord::Kind::Mesh);
        EXPECT_EQ(draws[i].target, &target);
        EXPECT_EQ(draws[i].camera, s.camera);
        EXPECT_EQ(draws[i].shader, "Quorvane/QuorvaneMobile-Character-CG");
        meshes.emplace_back(draws[i].mesh->Name(), draws[i].subMesh);
    }
    // Opaque, the nearer skinned limb first; a mesh's sub-meshes stay together in their order.
    EXPECT_EQ(meshes, (std::vector<std::pair<std::string, int>>{{"Skinned", 0}, {"Box", 0}, {"Box", 1}}));
    // The box's draw carries its placement.
    EXPECT_EQ(draws[2].model.GetPosition(), Vector3(-0.9f, 0.6f, 0.3f));
}

TEST_F(RenderNull, OpaqueDrawsNearestFirstAndTheTransparentQueueLastFarthestFirst) {
    Scene scene;
    auto quad = MakeQuad(-1, -1, 1, 1);
    Material opaque("Quorvane/QuorvaneMobile-SimpleColor-CG"), glass("Quorvane/FX/PremultUnlit-CG");
    Object* cam = scene.CreateObject("Camera");
    auto* camera = cam->AddComponent<Camera>();
    // All objects share one quad and differ only in depth and material, so the z of a recorded
    // model matrix tells which object was drawn.
    auto add = [&](const char* name, float z, Material& m) {
        Object* o = scene.CreateObject(name);
        o->GetTransform().SetPosition({0, 0, z});
        o->AddComponent<MeshFilter>()->SetSharedMesh(quad.get());
        o->AddComponent<MeshRenderer>()->SetSharedMaterial(&m);
    };
    // The depths in order of creation are 2, 5, 4, 3, 9. Neither that order nor one plain sort by
    // distance gives the expected list, so both the split by queue and the two opposite directions
    // are tested.
    add("NearGlass", 2, glass);
    add("Wall", 5, opaque);
    add("FarGlass", 4, glass);
    add("Screen", 3, opaque);
    add("FarWall", 9, opaque);
    camera->Render();
    std::vector<float> order;
    for (const DrawRecord& d : Graphics::Draws()) {
        if (d.kind == DrawRecord::Kind::Mesh) order.push_back(d.model.GetPosition().z);
    }
    // The opaque objects come first at 3, 5, 9, then the glass from far to near at 4, 2. Blending
    // needs what lies behind to be in the picture already.
    EXPECT_EQ(order, (std::vector<float>{3, 5, 9, 4, 2}));
    // A camera without a target texture records the screen's own texture as its target, not null.
    EXPECT_EQ(Graphics::Draws()[0].target, &Graphics::Screen());
}

// A room's walls have their centre in the middle of the room, nearer than much of what stands in
// it: by the far side of their bounds they come after it, so what it hides of them is not shaded.
TEST_F(RenderNull, WhatEnclosesOtherObjectsDrawsAfterThem) {
    Scene scene;
    auto quad = MakeQuad(-1, -1, 1, 1);
    Material m("Quorvane/QuorvaneMobile-SimpleColor-CG");
    scene.CreateObject("Camera")->AddComponent<Camera>();
    auto add = [&](const char* name, float z, float scale) {
        Object* o = scene.CreateObject(name);
        o->GetTransform().SetPosition({0, 0, z});
        o->GetTransform().SetLocalScale({scale, scale, scale});
        o->AddComponent<MeshFilter>()->SetSharedMesh(quad.get());
        o->AddComponent<MeshRenderer>()->SetSharedMaterial(&m);
    };
    // Room's centre at z 3 is the nearest of the three, so sorting by centre would draw it first.
    // Scaled by 8, its quad reaches 8 units to each side, against 0.5 for Actor and 1 for Sofa,
    // which puts its far side well beyond theirs.
    add("Room", 3, 8);
    add("Actor", 4, 0.5f);
    add("Sofa", 5, 1);
    Camera* camera = scene.FindObjectsOfType<Camera>().front();
    camera->Render();
    std::vector<float> order;
    for (const DrawRecord& d : Graphics::Draws()) {
        if (d.kind == DrawRecord::Kind::Mesh) order.push_back(d.model.GetPosition().z);
    }
    EXPECT_EQ(order, (std::vector<float>{4, 5, 3}));
}

TEST_F(RenderNull, BlitAndDrawMeshNowRecordTheirMaterial) {
    RenderTexture a(8, 8, 0), b(8, 8, 0);
    Material sepia("Quorvane/QuorvaneMobile-BLIT-SEPIA-CG");
    Graphics::Blit(&a, &b, sepia);
    // Blit leaves its destination active and its source set as the material's _MainTex. Both
    // effects outlast the call, so a caller that reuses the material or the active target has to
    // reckon with them.
    EXPECT_EQ(RenderTexture::Active(), &b);
    EXPECT_EQ(sepia.GetTexture("_MainTex"), &a);
    auto quad = MakeQuad(0, 0, 1, 1);
    Graphics::DrawMeshNow(*quad, Matrix4x4::Translate({1, 2, 3}), sepia);
    // With no material given, Blit uses Hidden/BlitCopy, and a null destination means the screen,
    // as the third record shows.
    Graphics::Blit(&b, nullptr);
    // The active target is global, so it is cleared before a and b go out of scope.
    RenderTexture::SetActive(nullptr);
    const auto& d = Graphics::Draws();
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(d[0].shader, "Quorvane/QuorvaneMobile-BLIT-SEPIA-CG");
    EXPECT_EQ(d[0].target, &b);
    EXPECT_EQ(d[0].camera, nullptr);
    EXPECT_EQ(d[1].mesh, quad.get());
    EXPECT_EQ(d[1].model.GetPosition(), Vector3(1, 2, 3));
    EXPECT_EQ(d[2].shader, "Hidden/BlitCopy");
    EXPECT_EQ(d[2].target, &Graphics::Screen());
}

TEST_F(RenderNull, OnlyCopyShadersAreKnownToLeaveTheSourceAsItIs) {
    EXPECT_TRUE(Graphics::BlitCopies(Material("Hidden/BlitCopy")));
    EXPECT_TRUE(Graphics::BlitCopies(Material("Quorvane/QuorvaneMobile-BLIT-CG")));
    EXPECT_FALSE(Graphics::BlitCopies(Material("Quorvane/QuorvaneMobile-BLIT-SEPIA-CG")));
    EXPECT_FALSE(Graphics::BlitCopies(Material("Quorvane/QuorvaneMobile-GlobalPostRender-CG")));
    // A material without a shader counts as not copying. The cast selects the constructor that
    // takes a Shader pointer, not the one that takes a name.
    EXPECT_FALSE(Graphics::BlitCopies(Material(static_cast<Shader*>(nullptr))));
}

TEST_F(RenderNull, TexturesStayOnTheCpuWithStableHandles) {
    Texture2D t(4, 4);
    RenderTexture r(4, 4, 0);
    std::uintptr_t ht = t.GetNativeTexturePtr(), hr = r.GetNativeTexturePtr();
    EXPECT_NE(ht, 0u);
    EXPECT_NE(ht, hr);
    t.SetPixel(1, 1, Color::Red());
    t.Apply();
    // Apply must keep the handle, since code outside the engine may hold on to it.
    EXPECT_EQ(t.GetNativeTexturePtr(), ht);
    EXPECT_EQ(t.GetPixel(1, 1), Color::Red());
    // Read-back gives opaque black.
    RenderTexture::SetActive(&r);
    // Pixel (1, 1) was red until now, so finding black there proves that the read-back overwrote
    // the CPU pixels.
    t.ReadPixels(Rect(0, 0, 4, 4), 0, 0);
    RenderTexture::SetActive(nullptr);
    EXPECT_EQ(t.GetPixel(1, 1), Color::Black());
}

TEST(RenderDevice, ObjectsSurviveAChangeOfDevice) {
    Texture2D t(2, 2);
    t.SetPixels(std::vector<Color>(4, Color::White()));
    t.Apply();
    RenderTexture target(2, 2, 0);
    Graphics::Initialize(GraphicsBackend::Null);
    Graphics::Blit(&t, &target);
    Graphics::Initialize(GraphicsBackend::Auto);
    // The check comes this late so that the null part also runs on machines without OpenGL. The
    // automatic device is already back when the test skips.
    if (Graphics::Backend() != GraphicsBackend::OpenGL) GTEST_SKIP() << "no OpenGL device";
    // Made again on the new device.
    Graphics::Blit(&t, &target);
    Texture2D read(2, 2);
    // No SetActive is needed before this read, because the Blit above left the target active.
    read.ReadPixels(Rect(0, 0, 2, 2), 0, 0);
    RenderTexture::SetActive(nullptr);
    EXPECT_EQ(read.GetPixel(1, 1), Color::White());
}

} // namespace
