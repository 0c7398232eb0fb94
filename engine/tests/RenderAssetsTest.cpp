// What content meshes, materials, textures and lights need of the renderer: channels that follow
// their source, mirrored objects, per-renderer material copies, point lights, fallback colours,
// program variants ready before the first frame and read-backs that survive earlier GL errors.
#include "RenderTestUtil.h"

#include "engine/Collider.h"
#include "engine/Log.h"

#include <EGL/egl.h>

#include <algorithm>
#include <optional>

namespace {

using namespace engine;
using namespace rendertest;

// A camera at -z looking along +z at an unlit quad of colour c, possibly scaled.
struct QuadScene {
    Scene scene;
    // The mesh and the material live in this struct because the renderer is handed plain pointers
    // to them; they have to outlast the calls to Centre.
    std::unique_ptr<Mesh> quad = MakeQuad(-1, -1, 1, 1, 0);
    Material material{"Quorvane/QuorvaneMobile-SimpleColor-CG"};
    Camera* camera = nullptr;
    Object* holder = nullptr;

    explicit QuadScene(Color c) {
        material.SetMainColor(c);
        Object* cam = scene.CreateObject("Camera");
        cam->GetTransform().SetPosition({0, 0, -3});
        camera = cam->AddComponent<Camera>();
        camera->SetBackgroundColor(Color::Black());
        holder = scene.CreateObject("Quad");
        holder->AddComponent<MeshFilter>()->SetSharedMesh(quad.get());
        holder->AddComponent<MeshRenderer>()->SetSharedMaterial(&material);
    }
    // Renders anew on each call, so a test can change the scene and call it again to see the
    // effect at the middle of the picture.
    Color Centre() { return RenderToTexture(*camera, 32, 32)->GetPixel(16, 16); }
};

TEST(RenderAssets, SkinnedCopyFollowsSourceChannelsOfTheSameSize) {
    Scene scene;
    auto strip = MakeTwoBoneStrip(0.2f);
    Object* holder = scene.CreateObject("Strip");
    auto* renderer = holder->AddComponent<SkinnedMeshRenderer>();
    BindTwoBones(scene, *holder, *strip, *renderer);
    // Asked for once before the source changes, so that a skinned copy already exists and the
    // later call has to notice that it is out of date.
    const Mesh* drawn = renderer->MeshForDrawing();
    ASSERT_TRUE(drawn);
    ASSERT_EQ(drawn->Uv(), strip->Uv());

    // The new channels keep the old element counts. A copy refreshed only when sizes differ would
    // pass over them.
    std::vector<Vector2> uv(strip->Uv().size(), Vector2{0.25f, 0.75f});
    strip->SetUv(uv);
    std::vector<Color> colors(static_cast<std::size_t>(strip->VertexCount()), Color(1, 0, 0, 1));
    strip->SetColors(colors);
    std::vector<std::uint32_t> tri = strip->GetTriangles(0);
    // Reversing the list keeps its length and its triangles but changes the order of the indices,
    // which is enough to tell an old copy from a new one.
    std::reverse(tri.begin(), tri.end());
    strip->SetTriangles(tri, 0);
    drawn = renderer->MeshForDrawing();
    EXPECT_EQ(drawn->Uv(), uv) << "same count, new values: the copy must not keep the old ones";
    EXPECT_EQ(drawn->Colors(), colors);
    EXPECT_EQ(drawn->GetTriangles(0), tri);
}

TEST(RenderAssets, RendererMaterialCopiesLeaveTheSharedOneAlone) {
    Scene scene;
    Material shared{"Quorvane/QuorvaneMobile-SimpleColor-CG"};
    shared.SetMainColor({0, 1, 0, 1});
    auto* a = scene.CreateObject("A")->AddComponent<MeshRenderer>();
    auto* b = scene.CreateObject("B")->AddComponent<MeshRenderer>();
    a->SetSharedMaterial(&shared);
    b->SetSharedMaterial(&shared);
    // The first GetMaterial call makes this renderer's own copy, and later calls return the same
    // one. Changes through it must reach neither the shared material nor the other renderer.
    Material* own = a->GetMaterial();
    ASSERT_TRUE(own);
    EXPECT_NE(own, &shared);
    EXPECT_EQ(a->GetMaterial(), own) << "made once";
    own->SetMainColor({1, 0, 0, 1});
    EXPECT_EQ(shared.GetMainColor(), Color(0, 1, 0, 1));
    EXPECT_EQ(b->SharedMaterial(), &shared);
    EXPECT_TRUE(a->HasInstance(0));
    // Nobody asked b for its own material, so it still draws with the shared one and has no
    // instance in slot 0.
    EXPECT_FALSE(b->HasInstance(0));
}

TEST(RenderAssets, MeshCollidersAreHitOnTheirTrianglesOnly) {
    Scene scene;
    auto quad = MakeQuad(-1, -1, 1, 1, 0);
    Object* holder = scene.CreateObject("Wall");
    holder->GetTransform().SetPosition({0, 0, 5});
    // The quad of half size 1 now spans -2 to 2 in x and y. A ray at x 1.5 hits only if the scale
    // is applied, and one at 2.5 passes beside it.
    holder->GetTransform().SetLocalScale({2, 2, 2});
    auto* collider = holder->AddComponent<MeshCollider>();
    collider->SetSharedMesh(quad.get());
    RaycastHit hit;
    ASSERT_TRUE(collider->Raycast(Ray({1.5f, 0, 0}, {0, 0, 1}), hit, 100.0f)) << "inside the scaled quad";
    EXPECT_NEAR(hit.distance, 5.0f, 1e-4f);
    // The ray travels along +z, so the normal reported points back at its origin.
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-4f) << "the face the ray meets";
    EXPECT_EQ(hit.collider, collider);
    EXPECT_FALSE(collider->Raycast(Ray({2.5f, 0, 0}, {0, 0, 1}), hit, 100.0f)) << "beside it";
    // The wall stands 5 away and the ray may go only 4.
    EXPECT_FALSE(collider->Raycast(Ray({0, 0, 0}, {0, 0, 1}), hit, 4.0f)) << "beyond the distance";
    EXPECT_TRUE(collider->Raycast(Ray({0, 0, 10}, {0, 0, -1}), hit, 100.0f)) << "both faces are hit";
}

TEST(RenderAssets, MirroredObjectsStillShowTheirFrontFaces) {
    QV_REQUIRE_GL();
    QuadScene s({0.2f, 0.8f, 0.3f, 1});
    const Color plain = s.Centre();
    EXPECT_GT(plain.g, 0.7f);
    // One negative axis reverses the order in which the triangle corners appear on screen. Without
    // a matching change of the front-face rule, culling would drop the quad and leave the black
    // background.
    s.holder->GetTransform().SetLocalScale({-1, 1, 1});
    const Color mirrored = s.Centre();
    EXPECT_NEAR(mirrored.g, plain.g, 0.02f) << "a negative scale turns the winding over, not the face away";
    // Two negative axes multiply to a positive determinant, so here the winding must be left as it
    // is. Flipping it for any negative scale would hide the quad.
    s.holder->GetTransform().SetLocalScale({-1, -1, 1});
    EXPECT_NEAR(s.Centre().g, plain.g, 0.02f) << "two mirrors make a turn: the face still looks at the camera";
}

TEST(RenderAssets, PointLightsLightWhatIsInTheirRange) {
    QV_REQUIRE_GL();
    DarkQuadScene s;
    Light* light = s.AddLight("Lamp", LightType::Point, {-2.5f, 0, -0.5f});
    // With the lamp at x -2.5 and a range of 2, its light ends at x -0.5 at the latest, so the
    // right side of the picture must stay dark.
    light->SetRange(2.0f);
    light->SetIntensity(1.5f);
    auto picture = s.Render();
    const float near = Luma(picture->GetPixel(14, 16));
    const float far = Luma(picture->GetPixel(50, 16));
    EXPECT_GT(near, 0.2f) << "beside the lamp";
    EXPECT_LT(far, 0.02f) << "out of its range";
}

// Each draw runs a program built for its own lights: every mix of kinds must light as the sum of
// its lights, each counted once and as its own kind.
TEST(RenderAssets, EachMixOfLightKindsAddsEveryLightOnce) {
    QV_REQUIRE_GL();
    DarkQuadScene s;
    Light* sun = s.AddLight("Sun", LightType::Directional, {0, 0, 0});
    // The intensities are kept low because the sums below hold only while no channel clips at 1; a
    // clipped total would fall short of its parts.
    sun->SetIntensity(0.25f);
    Light* lamp = s.AddLight("Lamp", LightType::Point, {-2.0f, 0, -1.0f});
    lamp->SetRange(3.0f);
    lamp->SetIntensity(0.5f);
    Light* spot = s.AddLight("Spot", LightType::Spot, {2.8f, 0, -2.0f});
    spot->SetRange(6.0f);
    spot->SetSpotAngle(50.0f);
    spot->SetIntensity(0.5f);
    Light* all[] = {sun, lamp, spot};
    const int xs[] = {12, 32, 52};
    auto render = [&](std::initializer_list<Light*> on) {
        // Switches on exactly the lights in the list and the others off, so no call depends on the
        // one before. The result holds one colour for each column in xs.
        for (Light* l : all) l->SetEnabled(std::find(on.begin(), on.end(), l) != on.end());
        auto picture = s.Render();
        std::vector<Color> at;
        for (int x : xs) at.push_back(picture->GetPixel(x, 16));
        return at;
    };
    const auto none = render({});
    const auto bySun = render({sun}), byLamp = render({lamp}), bySpot = render({spot});
    const auto sunLamp = render({sun, lamp}), lampSpot = render({lamp, spot}), every = render({sun, lamp, spot});
    for (std::size_t i = 0; i < std::size(xs); ++i) {
        // With no light the surface must be black. Any constant term would be counted once in a
        // mix but two or three times in the sum of single pictures.
        EXPECT_LT(Luma(none[i]), 0.01f);
        EXPECT_NEAR(Luma(sunLamp[i]), Luma(bySun[i]) + Luma(byLamp[i]), 0.02f) << "at x " << xs[i];
        EXPECT_NEAR(Luma(lampSpot[i]), Luma(byLamp[i]) + Luma(bySpot[i]), 0.02f) << "at x " << xs[i];
        // Four pictures enter this comparison instead of three, each with its own rounding, hence
        // the wider tolerance.
        EXPECT_NEAR(Luma(every[i]), Luma(bySun[i]) + Luma(byLamp[i]) + Luma(bySpot[i]), 0.03f) << "at x " << xs[i];
    }
    EXPECT_NEAR(Luma(bySun[0]), Luma(bySun[2]), 0.01f) << "a directional light is the same everywhere";
    EXPECT_GT(Luma(byLamp[0]), Luma(byLamp[2]) + 0.1f) << "the lamp lights its side";
    EXPECT_GT(Luma(bySpot[2]), Luma(bySpot[0]) + 0.1f) << "the spot lights its side";
    EXPECT_LT(Luma(bySpot[0]), 0.01f) << "outside the spot's cone";
}

TEST(RenderAssets, MeshesWithoutTheirCpuCopyStillDraw) {
    QV_REQUIRE_GL();
    QuadScene s({0.2f, 0.8f, 0.3f, 1});
    // Passing true gives up the CPU copy after the upload. The vertex and index counts must still
    // be known, since drawing needs them.
    s.quad->UploadMeshData(true);
    EXPECT_FALSE(s.quad->IsReadable());
    EXPECT_TRUE(s.quad->Vertices().empty());
    EXPECT_EQ(s.quad->VertexCount(), 4);
    EXPECT_EQ(s.quad->IndexCount(0), 6u);
    EXPECT_GT(s.Centre().g, 0.7f) << "drawn from what the device got";

    // Written again, it is a new readable mesh with only what was written.
    s.quad->SetVertices({{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}});
    EXPECT_TRUE(s.quad->IsReadable());
    EXPECT_TRUE(s.quad->SetTriangles({0, 1, 2}, 0));
    // Down from 6: the new vertices and triangles replace the uploaded ones instead of being added
    // to them.
    EXPECT_EQ(s.quad->IndexCount(0), 3u);
    EXPECT_LT(s.Centre().g, 0.05f) << "the centre lies outside the remaining triangle's front";
}

TEST(RenderAssets, FormatsTheDeviceCannotDrawShowTheFallbackColour) {
    QV_REQUIRE_GL();
    QuadScene s({1, 1, 1, 1});
    Material textured{"Quorvane/QuorvaneMobile-SimpleTexture-CG"};
    std::optional<TextureFormat> missing;
    // Tries formats of different families and stops at the first one the device lacks. If it
    // supports all four there is no fallback to see, and the test is skipped.
    for (TextureFormat f : {TextureFormat::PVRTC_RGBA4, TextureFormat::ASTC_6x6, TextureFormat::ETC2_RGBA8, TextureFormat::DXT5}) {
        if (!Graphics::SupportsTextureFormat(f)) {
            missing = f;
            break;
        }
    }
    if (!missing) GTEST_SKIP() << "this device draws every compressed format";
    Texture2D compressed(8, 8, *missing, false);
    // RawDataSize gives the byte count for 8 by 8 pixels without mipmaps, so the load fits
    // whichever format was found.
    ASSERT_TRUE(compressed.LoadRawTextureData(
        std::vector<std::uint8_t>(Texture2D::RawDataSize(*missing, 8, 8, false), 0)));
    // The second argument drops the CPU copy, so the fallback cannot depend on reading the pixels
    // later.
    compressed.Apply(false, true);
    EXPECT_FALSE(compressed.IsReadable());
    textured.SetMainTexture(&compressed);
    s.holder->GetComponent<MeshRenderer>()->SetSharedMaterial(&textured);
    const Color c = s.Centre();
    const Color fallback = Texture2D::FormatFallbackColor();
    EXPECT_NEAR(c.r, fallback.r, 0.02f);
    EXPECT_NEAR(c.g, fallback.g, 0.02f);
    EXPECT_NEAR(c.b, fallback.b, 0.02f);
}

TEST(RenderAssets, WarmedUpVariantsLeaveNothingToCompileInAFrame) {
    QV_REQUIRE_GL();
    Graphics::WarmUpShaders();
    // Read after the warm-up. Any program built later, in the blit, the unlit quad or the lit
    // surface, would raise the count and fail the last check.
    const std::uint64_t before = Graphics::ProgramsBuilt();
    Scene scene;
    auto quad = MakeQuad(-1, -1, 1, 1, 0);
    Material post{"Quorvane/QuorvaneMobile-GlobalPostRender-CG"};
    ASSERT_FALSE(post.GetShader()->Variants().empty());
    post.SetShaderKeywords(post.GetShader()->Variants().back());
    RenderTexture source(16, 16, 0), destination(16, 16, 0);
    Graphics::Blit(&source, &destination, post);
    QuadScene s({1, 1, 1, 1});
    s.Centre();
    // A lit surface under the sun and two lamps.
    DarkQuadScene lit;
    lit.AddLight("Sun", LightType::Directional, {0, 0, 0});
    lit.AddLight("Lamp", LightType::Point, {-2, 0, -1});
    lit.AddLight("Lamp2", LightType::Point, {2, 0, -1});
    lit.Render();
    EXPECT_EQ(Graphics::ProgramsBuilt(), before) << "every variant was built at start-up";
}

TEST(RenderAssets, ReadBackSurvivesAnEarlierUnrelatedError) {
    QV_REQUIRE_GL();
    QuadScene s({0.2f, 0.8f, 0.3f, 1});
    RenderTexture target(32, 32, 24);
    s.camera->SetTargetTexture(&target);
    s.camera->Render();
    // The target is a local declared after s and is destroyed before it, so the camera must not
    // keep pointing at it.
    s.camera->SetTargetTexture(nullptr);
    // Some unrelated call fails and leaves its error behind.
    using EnableFn = void (*)(unsigned);
    auto enable = reinterpret_cast<EnableFn>(eglGetProcAddress("glEnable"));
    ASSERT_TRUE(enable);
    // An unknown capability makes glEnable set the GL error flag and do nothing else. The flag
    // stays set until somebody reads it, so the read-back below meets an error that it did not
    // cause.
    enable(0x7FFFu);
    LogCapture log;
    Texture2D out(32, 32, TextureFormat::RGBA32, false);
    RenderTexture::SetActive(&target);
    out.ReadPixels(Rect(0, 0, 32, 32), 0, 0);
    // Unbound before the target goes out of scope.
    RenderTexture::SetActive(nullptr);
    EXPECT_GT(out.GetPixel(16, 16).g, 0.7f) << "the picture is read all the same";
    EXPECT_TRUE(log.Contains("an earlier call left error"));
}

} // namespace
