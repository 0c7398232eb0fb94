// Whole-scene rendering on the OpenGL device: a reference picture, depth, culling, projections and
// the camera's callbacks.
#include "RenderTestUtil.h"

#include "engine/PngCodec.h"

#include <cstdlib>
#include <filesystem>

namespace {

using namespace engine;
using namespace rendertest;

// The stored picture has this size, and the comparison stops at once if it does not, so a change
// here calls for a new reference.
constexpr int W = 160, H = 120;
const char* kReference = QV_TEST_FIXTURES "/render_scene_reference.png";

// Writing the reference and comparing with it both go through this function, which keeps scene,
// size and the 4 samples per pixel the same on both sides.
Image RenderReferenceScene() {
    LitScene s;
    auto texture = RenderToTexture(*s.camera, W, H, 4);
    return texture->ToImage();
}

// Regenerates the stored picture after an intended change of the renderer; look at the file before
// keeping it. Run: engine_tests --gtest_also_run_disabled_tests --gtest_filter='RenderScene.DISABLED_WriteReference'
TEST(RenderScene, DISABLED_WriteReference) {
    QV_REQUIRE_GL();
    ASSERT_TRUE(PngCodec::Save(RenderReferenceScene(), kReference));
}

TEST(RenderScene, MatchesTheReferencePicture) {
    QV_REQUIRE_GL();
    Image picture = RenderReferenceScene();

    // Through a PNG file, as stills leave the program.
    auto file = std::filesystem::temp_directory_path() / "qv_render_scene.png";
    ASSERT_TRUE(PngCodec::Save(picture, file));
    auto written = PngCodec::Load(file);
    // The file is removed before the result is checked, so a failed load leaves nothing behind in
    // the temporary directory.
    std::filesystem::remove(file);
    ASSERT_TRUE(written.has_value());
    // PNG is lossless, so this comparison is exact, unlike the one with the stored reference.
    EXPECT_EQ(*written, picture);

    auto reference = PngCodec::Load(kReference);
    ASSERT_TRUE(reference.has_value()) << "missing " << kReference;
    // The loop below reads both images with the same x and y, so a difference in size has to end
    // the test here.
    ASSERT_EQ(reference->Width(), W);
    ASSERT_EQ(reference->Height(), H);
    // Rasterisers differ in the last bit and along edges: allow small differences everywhere and
    // larger ones on a few pixels.
    int far = 0;
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            Color32 a = picture.GetPixel(x, y), b = reference->GetPixel(x, y);
            // The distance of two pixels is their largest difference in one channel, and alpha is
            // left out. For example (200, 100, 50) against (195, 108, 50) gives 8, which counts as
            // far.
            int d = std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
            if (d > 6) ++far;
        }
    }
    // 160 * 120 / 200 allows 96 pixels, half a percent of the picture.
    EXPECT_LE(far, W * H / 200) << far << " pixels differ from the reference by more than 6";
}

TEST(RenderScene, LightingFollowsTheLightAndAmbient) {
    QV_REQUIRE_GL();
    LitScene s;
    s.boxMaterial.SetMainTexture(nullptr);  // plain white
    auto at = [&](LitScene& scene) { return RenderToTexture(*scene.camera, W, H); };
    // A pixel of the strip's lower half (green), which bone 0 holds in place.
    s.camera->SetTargetSize(W, H);
    Vector3 p = s.camera->WorldToViewportPoint(Vector3(0.9f, 0.3f, 0.0f));
    // Viewport coordinates run from 0 to 1, so they are scaled by the size: 0.5 across becomes
    // column 80.
    int px = static_cast<int>(p.x * W), py = static_cast<int>(p.y * H);
    auto lit = at(s);
    Color withLight = lit->GetPixel(px, py);
    // Only the light changes between the two pictures, and both are read at the same pixel, so
    // ambient and directional light can be checked apart.
    s.light->SetEnabled(false);
    auto unlit = at(s);
    Color ambientOnly = unlit->GetPixel(px, py);
    // Strip colour (0.2, 0.9, 0.3) times ambient (0.25, 0.25, 0.3).
    EXPECT_NEAR(ambientOnly.g, 0.9f * 0.25f, 0.02f);
    EXPECT_NEAR(ambientOnly.b, 0.3f * 0.3f, 0.02f);
    // Lambert: the strip faces -z; the light's forward z component is cos 50 * cos 30.
    float lambert = std::cos(50.0f * Mathf::Deg2Rad) * std::cos(30.0f * Mathf::Deg2Rad) * 0.9f;
    EXPECT_NEAR(withLight.g, 0.9f * (0.25f + lambert), 0.02f);
}

TEST(RenderScene, DepthBufferDecidesWhatIsInFront) {
    QV_REQUIRE_GL();
    struct Case {
        int depthBits;
        bool nearWins;
    };
    // The row with 0 bits is the control: it shows that draw order alone would give blue, so the
    // red of the other two rows comes from the depth test.
    for (Case c : {Case{32, true}, Case{24, true}, Case{0, false}}) {
        Scene scene;
        auto nearQuad = MakeQuad(-1, -1, 1, 1, 1.0f), farQuad = MakeQuad(-1, -1, 1, 1, 3.0f);
        Material red("Quorvane/QuorvaneMobile-SimpleColor-CG"), blue("Quorvane/QuorvaneMobile-SimpleColor-CG");
        red.SetMainColor(Color::Red());
        blue.SetMainColor(Color::Blue());
        Object* cam = scene.CreateObject("Camera");
        auto* camera = cam->AddComponent<Camera>();
        // Near first: without a depth buffer the far one, drawn later, covers it.
        Object* n = scene.CreateObject("Near");
        n->AddComponent<MeshFilter>()->SetSharedMesh(nearQuad.get());
        n->AddComponent<MeshRenderer>()->SetSharedMaterial(&red);
        Object* f = scene.CreateObject("Far");
        f->AddComponent<MeshFilter>()->SetSharedMesh(farQuad.get());
        f->AddComponent<MeshRenderer>()->SetSharedMaterial(&blue);

        RenderTexture target(32, 32, c.depthBits);
        camera->SetTargetTexture(&target);
        camera->Render();
        Texture2D read(32, 32, TextureFormat::RGBA32, false);
        RenderTexture::SetActive(&target);
        read.ReadPixels(Rect(0, 0, 32, 32), 0, 0);
        RenderTexture::SetActive(nullptr);
        Color centre = read.GetPixel(16, 16);
        // Exact equality works because the material is unlit and its channels are 0 or 1, which 8
        // bits hold without rounding.
        EXPECT_EQ(centre, c.nearWins ? Color::Red() : Color::Blue()) << "depth " << c.depthBits;
    }
}

TEST(RenderScene, CullingMaskOverNamedLayersAndOrthographicProjection) {
    QV_REQUIRE_GL();
    // Layer names are global, so the last line of the test sets this one again. The name has to
    // exist before NameToLayer and GetMask look it up.
    LayerMask::SetLayerName(4, "Water");
    Scene scene;
    auto left = MakeQuad(-2, -1, 0, 1, 1), right = MakeQuad(0, -1, 2, 1, 1);
    Material green("Quorvane/QuorvaneMobile-SimpleColor-CG"), white("Quorvane/QuorvaneMobile-SimpleColor-CG");
    green.SetMainColor(Color::Green());
    Object* cam = scene.CreateObject("Camera");
    auto* camera = cam->AddComponent<Camera>();
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(1.0f);
    Object* l = scene.CreateObject("Left");
    l->AddComponent<MeshFilter>()->SetSharedMesh(left.get());
    l->AddComponent<MeshRenderer>()->SetSharedMaterial(&green);
    Object* r = scene.CreateObject("Right");
    // NameToLayer gives the layer's index, here 4, while GetMask below gives its bit, 1 << 4 = 16.
    // SetLayer takes the index and SetCullingMask takes bits.
    r->SetLayer(LayerMask::NameToLayer("Water"));
    r->AddComponent<MeshFilter>()->SetSharedMesh(right.get());
    r->AddComponent<MeshRenderer>()->SetSharedMaterial(&white);

    // 2:1 target with half-height 1: x runs from -2 to 2, so each quad covers one half exactly.
    struct Case {
        int mask;
        Color left, right;
    };
    // The test sets no background colour, so these cases also rely on the camera's default being
    // black.
    const Color bg = Color::Black();
    for (Case c : {Case{LayerMask::Everything, Color::Green(), Color::White()},
                   Case{~LayerMask::GetMask("Water"), Color::Green(), bg},
                   Case{LayerMask::GetMask("Water"), bg, Color::White()}}) {
        camera->SetCullingMask(c.mask);
        auto read = RenderToTexture(*camera, 64, 32);
        EXPECT_EQ(read->GetPixel(2, 16), c.left) << "mask " << c.mask;
        EXPECT_EQ(read->GetPixel(61, 16), c.right) << "mask " << c.mask;
        // Each half is 32 pixels wide, so column 33 lies just right of the seam and row 1 close to
        // an edge. This catches a quad that is shifted or too small, which the two pixels above
        // could miss.
        EXPECT_EQ(read->GetPixel(33, 1), c.right) << "mask " << c.mask;
    }
    LayerMask::SetLayerName(4, "");
}

TEST(RenderScene, PerspectiveProjectionPlacesPointsWhereTheCameraSaysTheyAre) {
    QV_REQUIRE_GL();
    LitScene s;
    s.boxMaterial.SetMainTexture(nullptr);
    auto picture = RenderToTexture(*s.camera, W, H);
    // The box's centre is covered by the box (lit white-ish), the corner of the picture is sky.
    Vector3 box = s.camera->WorldToScreenPoint(Vector3(-0.9f, 0.6f, 0.3f));
    Color c = picture->GetPixel(static_cast<int>(box.x), static_cast<int>(box.y));
    // The sky's red is 0.1, so more than 0.3 rules it out. Nearly equal red and green rule out the
    // yellow quad (0.95 and 0.85) and the green strip. Blue is not compared because the ambient
    // light has more of it.
    EXPECT_GT(c.r, 0.3f);
    EXPECT_NEAR(c.r, c.g, 0.02f);
    // 8 bits cannot hold 0.1 exactly, so both colours are turned into Color32 and compared as
    // bytes.
    EXPECT_EQ(Color32(picture->GetPixel(0, H - 1)), Color32(s.camera->BackgroundColor()));
}

TEST(RenderScene, CallbacksAndImageStepsRunAroundTheDraw) {
    QV_REQUIRE_GL();
    LitScene s;
    std::vector<std::string> order;
    Material grey("Quorvane/QuorvaneMobile-BLIT-BlackAndWhite-CG");
    // Only this handle is kept, because only this callback is removed later. The other two stay
    // for the second render.
    int pre = s.camera->AddPreRenderCallback([&] { order.push_back("pre"); });
    s.camera->AddPostRenderCallback([&] { order.push_back("post"); });
    RenderTexture* seenSource = nullptr;
    RenderTexture* seenDest = nullptr;
    RenderTexture target(W, H, 24);
    s.camera->AddRenderImageStep([&](RenderTexture& src, RenderTexture& dst) {
        order.push_back("image");
        seenSource = &src;
        seenDest = &dst;
        Graphics::Blit(&src, &dst, grey);
    });
    s.camera->SetTargetTexture(&target);
    s.camera->Render();
    EXPECT_EQ(order, (std::vector<std::string>{"pre", "image", "post"}));
    EXPECT_EQ(seenDest, &target);
    // The step's source is a temporary that has been handed back by now, so the pointer is only
    // compared, never followed.
    EXPECT_NE(seenSource, &target);
    EXPECT_EQ(RenderTexture::Active(), nullptr);
    EXPECT_EQ(RenderTexture::TemporariesInUse(), 0);

    Texture2D read(W, H, TextureFormat::RGB24, false);
    RenderTexture::SetActive(&target);
    read.ReadPixels(Rect(0, 0, W, H), 0, 0);
    RenderTexture::SetActive(nullptr);
    int coloured = 0;
    // The scene has red, green and yellow in it, so a picture without one coloured pixel proves
    // that the step's output, not the plain render, reached the target.
    for (const Color32& c : read.GetPixels32()) coloured += (c.r != c.g || c.g != c.b) ? 1 : 0;
    EXPECT_EQ(coloured, 0) << "the step's grey picture is the camera's result";

    s.camera->RemovePreRenderCallback(pre);
    order.clear();
    s.camera->Render();
    EXPECT_EQ(order, (std::vector<std::string>{"image", "post"}));
}

TEST(RenderScene, ALoneStepThatCopiesFirstIsHandedTheTargetItself) {
    QV_REQUIRE_GL();
    LitScene s;
    // The picture to compare with is taken before any image step is registered.
    const std::vector<Color32> throughTemporary = RenderToTexture(*s.camera, W, H)->GetPixels32();

    RenderTexture* seenSource = nullptr;
    RenderTexture* seenDest = nullptr;
    const auto copyFirst = [&](RenderTexture& src, RenderTexture& dst) {
        seenSource = &src;
        seenDest = &dst;
        // When the camera passes one texture as both source and destination, the picture is
        // already in place. Copying it would also read a texture while drawing into it, which
        // OpenGL leaves undefined.
        if (&src != &dst) Graphics::Blit(&src, &dst);
    };
    struct Case {
        const char* what;
        int depth;
        int steps;
        bool inPlace;
    };
    // Working in place needs a lone step and a target with its own depth buffer, because the scene
    // is then drawn straight into that target. Each of the other two rows breaks one of these
    // conditions.
    for (const Case c : {Case{"the only step", 24, 1, true}, Case{"a target without depth", 0, 1, false},
                         Case{"one of two steps", 24, 2, false}}) {
        SCOPED_TRACE(c.what);
        std::vector<int> handles;
        // CopiedFirst is the step's promise that it begins by copying its source. The step in the
        // previous test gives no such promise and gets a separate source, though it too is alone
        // and its target has depth.
        for (int i = 0; i < c.steps; ++i) handles.push_back(s.camera->AddRenderImageStep(copyFirst, ImageStepInput::CopiedFirst));
        RenderTexture target(W, H, c.depth, RenderTextureFormat::ARGB32);
        s.camera->SetTargetTexture(&target);
        s.camera->Render();
        // The target lives for one case but the camera for all of them, so it is detached before
        // it goes out of scope.
        s.camera->SetTargetTexture(nullptr);
        // Steps left registered would add up, and the second case would then run two steps where
        // it means to test one.
        for (int h : handles) s.camera->RemoveRenderImageStep(h);
        EXPECT_EQ(seenDest, &target);
        // With two steps these pointers hold what the last one was given, so its source is not the
        // target though its destination is.
        EXPECT_EQ(seenSource == &target, c.inPlace);
        EXPECT_EQ(RenderTexture::TemporariesInUse(), 0);
        Texture2D read(W, H, TextureFormat::RGBA32, false);
        RenderTexture::SetActive(&target);
        read.ReadPixels(Rect(0, 0, W, H), 0, 0);
        RenderTexture::SetActive(nullptr);
        EXPECT_EQ(read.GetPixels32(), throughTemporary) << "the same picture as through a temporary";
    }
}

TEST(RenderScene, CameraWithoutTargetDrawsToTheScreenTexture) {
    QV_REQUIRE_GL();
    LitScene s;
    // The screen size is global and is set to 1280 x 720 again at the end. The camera takes its
    // pixel width from it when it has no target.
    Graphics::SetScreenSize(80, 60);
    s.camera->SetBackgroundColor(Color(0, 1, 0, 1));
    s.camera->Render();
    EXPECT_EQ(s.camera->PixelWidth(), 80);
    Texture2D read(80, 60, TextureFormat::RGBA32, false);
    read.ReadPixels(Rect(0, 0, 80, 60), 0, 0);  // no active texture: the screen
    EXPECT_EQ(read.GetPixel(0, 59), Color(0, 1, 0, 1));
    Graphics::SetScreenSize(1280, 720);
}

} // namespace
