// The capture renderer: following the preview camera, the cold start, export sizes and the
// thumbnails it writes into the image cache.
#include "RenderStage.h"

#include "host/files/FilePaths.h"

#include "engine/Guid.h"
#include "engine/Log.h"
#include "engine/PngCodec.h"
#include "engine/Ref.h"

#include <filesystem>
#include <functional>
#include <fstream>
#include <string>

namespace qv {
namespace {

using namespace rendertest;
namespace fs = std::filesystem;

// Differs from the 160 x 90 of the preview, so a size taken from the wrong renderer shows up. Both
// are 16:9.
constexpr int EXPORT_W = 256, EXPORT_H = 144;

class CaptureRendererTest : public ::testing::Test {
protected:
    // The cache path has to be set before a Stage starts its capture renderer, because that
    // creates the ImageCache folder below it.
    void SetUp() override {
        cache = fs::temp_directory_path() /
                ("qv_capture_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(cache);
        fs::create_directories(cache);
        FilePaths::SetTemporaryCachePath(cache.string());
    }
    void TearDown() override {
        FilePaths::SetTemporaryCachePath("");
        fs::remove_all(cache);
    }

    // Preview and capture camera started; the preview renders, the capture camera is initialised
    // at the export size and has finished its cold start.
    void Start(Stage& stage) {
        stage.AddCapture();
        stage.RunPreview(160, 90, 1);
        // Initialize switches the capture camera on for one warm-up render. The two frames after
        // it let that render happen and the camera go off again, so tests begin with an idle
        // camera.
        stage.capture->Initialize(EXPORT_W, EXPORT_H);
        stage.Step(2);
    }

    fs::path cache;
};

// What a later frame still touches, destroyed in turn while the rest of the stage renders on.
struct Destruction {
    const char* what;
    std::function<void(Stage&)> destroy;
    // True when the camera must end up without a target texture, so that it draws to the screen.
    // Each flag is only checked if its camera outlives the destruction.
    bool previewCameraTargetsScreen;
    bool captureCameraTargetsScreen;
};

TEST_F(CaptureRendererTest, DestroyingARendererOrACameraLeavesNothingThatReadsFreedMemory) {
    // Destroying a renderer has to release the texture from its own camera and leave the other
    // camera's in place. The camera cases therefore expect false for the camera that remains.
    const Destruction cases[] = {
        {"the preview renderer", [](Stage& s) { s.scene.Destroy(s.preview); }, true, false},
        {"the capture renderer", [](Stage& s) { s.scene.Destroy(s.capture); }, false, true},
        {"the preview camera", [](Stage& s) { s.scene.Destroy(s.camera); }, false, false},
        {"the capture camera", [](Stage& s) { s.scene.Destroy(s.captureCamera); }, false, false},
        {"the preview camera's object", [](Stage& s) { s.scene.Destroy(s.previewObject); }, false, false},
    };
    for (const Destruction& c : cases) {
        SCOPED_TRACE(c.what);
        Stage stage;
        Start(stage);
        // With the preview toggled on and capturing started, both renderers are at work when one
        // of the parts disappears.
        stage.capture->TogglePreview(true);
        stage.capture->StartCapturing();
        stage.Step(2);
        // These can be tested after the object is gone, which the plain pointers in stage cannot.
        engine::Ref<engine::Camera> previewCamera = stage.camera;
        engine::Ref<engine::Camera> captureCamera = stage.captureCamera;
        ASSERT_NE(stage.camera->TargetTexture(), nullptr);
        ASSERT_NE(stage.captureCamera->TargetTexture(), nullptr);

        c.destroy(stage);
        // Past the frame the destroyed memory goes, every camera rendering each frame.
        stage.Step(4);
        if (previewCamera) {
            EXPECT_EQ(previewCamera->TargetTexture() == nullptr, c.previewCameraTargetsScreen);
            // An explicit render on top of the stepped ones: anything the destroyed part left
            // attached to this camera would be used here.
            previewCamera->Render();
        }
        if (captureCamera) {
            EXPECT_EQ(captureCamera->TargetTexture() == nullptr, c.captureCameraTargetsScreen);
            captureCamera->Render();
        }
        stage.Step(1);
    }
}

TEST_F(CaptureRendererTest, StartsSwitchedOffWithItsCacheFolder) {
    Stage stage;
    stage.AddCapture();
    // The checks below need one frame to have passed, so that the components have started.
    stage.Step();
    EXPECT_FALSE(stage.captureCamera->Enabled());
    EXPECT_FALSE(stage.capture->IsCapturingEnabled());
    EXPECT_FALSE(stage.capture->GrabOutput());
    EXPECT_TRUE(stage.capture->EmulatesPreviewCamera());
    // The two masks are complements: a layer this camera draws is one it takes no events for, and
    // the other way round.
    EXPECT_EQ(stage.captureCamera->EventMask(), ~stage.captureCamera->CullingMask());
    EXPECT_EQ(CaptureRenderer::CachePath(), cache / "ImageCache");
    EXPECT_TRUE(fs::is_directory(cache / "ImageCache"));
}

TEST_F(CaptureRendererTest, InitializeTakesThePreviewCamerasLensAndRendersOnceToWarmUp) {
    Stage stage;
    stage.AddCapture();
    stage.Step();
    // Changed after the start and before Initialize, with no frame in between, so the values
    // checked below can only have been copied by Initialize itself.
    stage.camera->SetFieldOfView(40);
    stage.camera->SetBackgroundColor({0.1f, 0.2f, 0.3f, 1});
    int renders = 0;
    // Registered before Initialize, so the warm-up render is counted too.
    stage.capture->AddOnPreRenderCallback([&] { ++renders; });

    stage.capture->Initialize(EXPORT_W, EXPORT_H);
    EXPECT_EQ(CaptureRenderer::Instance(), stage.capture);
    EXPECT_NE(PreviewRenderer::Instance(), stage.capture) << "the preview keeps its own instance";
    EXPECT_EQ(stage.capture->ParentCamera(), stage.camera);
    EXPECT_FLOAT_EQ(stage.captureCamera->FieldOfView(), 40);
    EXPECT_EQ(stage.captureCamera->BackgroundColor(), Color(0.1f, 0.2f, 0.3f, 1));
    EXPECT_FLOAT_EQ(stage.captureCamera->Aspect(), static_cast<float>(EXPORT_W) / EXPORT_H);
    EXPECT_EQ(stage.capture->Width(), EXPORT_W);
    EXPECT_EQ(stage.capture->DefaultHeight(), EXPORT_H);
    EXPECT_EQ(stage.capture->AALevel(), 1);
    ASSERT_NE(stage.capture->ActiveInput(), nullptr);
    EXPECT_EQ(stage.capture->ActiveInput()->Width(), EXPORT_W);
    EXPECT_EQ(stage.capture->ActiveInput()->DepthBits(), 32);
    EXPECT_TRUE(stage.captureCamera->Enabled()) << "on for the cold start";

    // Three frames but one render: a camera left on after the warm-up would add another for each
    // frame.
    stage.Step(3);
    EXPECT_EQ(renders, 1);
    EXPECT_FALSE(stage.captureCamera->Enabled());
    EXPECT_FALSE(stage.capture->IsCapturingEnabled());
    ASSERT_NE(stage.capture->ActiveOutput(), nullptr) << "the warm-up render ran the pass";
    EXPECT_EQ(stage.capture->ActiveOutput()->Width(), EXPORT_W);
}

TEST_F(CaptureRendererTest, FollowsThePreviewCameraAfterAllMovement) {
    Stage stage;
    stage.AddCapture();
    stage.Step();
    // Both planes are set away from the preview camera's, so the equality checked after the first
    // frame has to come from copying.
    stage.captureCamera->SetNearClipPlane(0.1f);
    stage.captureCamera->SetFarClipPlane(50);
    stage.capture->Initialize(EXPORT_W, EXPORT_H);
    stage.previewObject->GetTransform().SetPosition({1, 2, 3});
    stage.previewObject->GetTransform().SetEulerAngles({10, 20, 0});
    stage.Step();
    engine::Transform& own = stage.captureObject->GetTransform();
    EXPECT_LT(Vector3::Distance(own.Position(), Vector3(1, 2, 3)), 1e-5f);
    EXPECT_LT(engine::Quaternion::Angle(own.Rotation(), stage.previewObject->GetTransform().Rotation()), 0.01f);
    // The clip planes come over at the first late frame though the preview camera kept its own.
    EXPECT_FLOAT_EQ(stage.captureCamera->NearClipPlane(), stage.camera->NearClipPlane());
    EXPECT_FLOAT_EQ(stage.captureCamera->FarClipPlane(), stage.camera->FarClipPlane());

    stage.camera->SetFieldOfView(70);
    stage.camera->SetBackgroundColor({1, 0, 0, 1});
    stage.Step();
    EXPECT_FLOAT_EQ(stage.captureCamera->FieldOfView(), 70);
    EXPECT_EQ(stage.captureCamera->BackgroundColor(), Color(1, 0, 0, 1));

    // An unchanged value is not written again.
    stage.captureCamera->SetFieldOfView(33);
    stage.captureCamera->SetFarClipPlane(77);
    stage.Step();
    EXPECT_FLOAT_EQ(stage.captureCamera->FieldOfView(), 33);
    EXPECT_FLOAT_EQ(stage.captureCamera->FarClipPlane(), 77);
}

// Built by hand instead of with Stage, since no preview camera may exist in the scene. With
// nothing to follow, the camera keeps its own field of view and position.
TEST_F(CaptureRendererTest, WithoutAPreviewCameraItStillMakesItsTextures) {
    engine::Scene scene;
    engine::Loop loop(scene);
    engine::FrameStepper stepper(loop);
    engine::Object* object = scene.CreateObject("CaptureCamera");
    engine::Camera* camera = object->AddComponent<engine::Camera>();
    auto* capture = object->AddComponent<CaptureRenderer>();
    stepper.Step();
    camera->SetFieldOfView(25);
    capture->Initialize(EXPORT_W, EXPORT_H);
    EXPECT_EQ(capture->ParentCamera(), nullptr);
    ASSERT_NE(capture->ActiveInput(), nullptr);
    EXPECT_EQ(capture->CapturedFrame()->Width(), EXPORT_W);
    stepper.Step(2);
    EXPECT_FLOAT_EQ(camera->FieldOfView(), 25);
    EXPECT_EQ(object->GetTransform().Position(), Vector3::Zero());
}

// Going back must restore the size given to Initialize, so switching to HD may not overwrite the
// stored default. Input and output textures have to follow in both directions.
TEST_F(CaptureRendererTest, HdAndNormalResolution) {
    Stage stage;
    Start(stage);
    stage.capture->SetHDResolution();
    EXPECT_EQ(stage.capture->Width(), 1280);
    EXPECT_EQ(stage.capture->Height(), 720);
    EXPECT_EQ(stage.capture->ActiveInput()->Width(), 1280);
    EXPECT_EQ(stage.capture->CapturedFrame()->Height(), 720);
    stage.capture->SetNormalResolution();
    EXPECT_EQ(stage.capture->Width(), EXPORT_W);
    EXPECT_EQ(stage.capture->ActiveInput()->Height(), EXPORT_H);
    EXPECT_EQ(stage.capture->CapturedFrame()->Width(), EXPORT_W);
}

struct ThumbnailCase {
    AspectRatio ratio;
    int width, height;
    // The aspect the capture camera must have during the grab, which need not equal width /
    // height.
    float aspect;
    int pngWidth, pngHeight;
};

TEST_F(CaptureRendererTest, ThumbnailsArePngFilesInTheImageCache) {
    // A named ratio sets the aspect whatever the size: w1h1 at 64 x 128 renders with 1.0 into a 64
    // x 128 image. With free, the aspect comes from the size, 640 / 360. A width of 0 is raised to
    // 1, giving 1 / 20 and an image of 1 x 20.
    const ThumbnailCase cases[] = {
        {AspectRatio::w3h4, 300, 400, 0.75f, 300, 400},
        {AspectRatio::free, 640, 360, 640.0f / 360.0f, 640, 360},
        {AspectRatio::w16h9, 854, 480, 1.7777778f, 854, 480},
        {AspectRatio::w1h1, 64, 128, 1.0f, 64, 128},
        {AspectRatio::free, 0, 20, 1.0f / 20.0f, 1, 20},
    };
    Stage stage;
    Start(stage);
    std::vector<float> grabbedAspects;
    // Runs on each render, but GrabOutput is only set for the one that makes the still. A single
    // entry per case shows that one render was enough.
    stage.capture->AddOnPreRenderCallback([&] {
        if (stage.capture->GrabOutput()) grabbedAspects.push_back(stage.captureCamera->Aspect());
    });
    // Taken before the first case and compared after each one, so a case that fails to restore the
    // export state is caught at once.
    const float exportAspect = stage.captureCamera->Aspect();
    engine::RenderTexture* exportInput = stage.capture->ActiveInput();
    const int temporaries = engine::RenderTexture::TemporariesInUse();

    for (const ThumbnailCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        grabbedAspects.clear();
        std::shared_ptr<FileContainer> result;
        int calls = 0;
        stage.capture->CaptureThumbnail(c.ratio, c.width, c.height, [&](std::shared_ptr<FileContainer> r) {
            result = std::move(r);
            ++calls;
        });
        // The request switches the camera on immediately, before any frame has run.
        EXPECT_TRUE(stage.captureCamera->Enabled());
        // The callback arrives some frames later. The limit of 10 turns one that never comes into
        // a failed assertion instead of an endless loop.
        for (int i = 0; i < 10 && calls == 0; ++i) stage.Step();
        ASSERT_EQ(calls, 1);
        ASSERT_NE(result, nullptr);

        engine::Guid id;
        EXPECT_TRUE(engine::Guid::TryParse(result->GetName(), id)) << result->GetName();
        // Formatting the parsed id again pins the exact hyphenated spelling, not just that the
        // name can be parsed.
        EXPECT_EQ(id.ToString('D'), result->GetName());
        EXPECT_EQ(fs::path(result->GetFilePath()), CaptureRenderer::CachePath() / (result->GetName() + ".png"));
        EXPECT_EQ(result->GetMimeType(), "image/png");
        const auto png = engine::PngCodec::Load(result->GetFilePath());
        ASSERT_TRUE(png.has_value());
        EXPECT_EQ(png->Width(), c.pngWidth);
        EXPECT_EQ(png->Height(), c.pngHeight);
        ASSERT_EQ(grabbedAspects.size(), 1u);
        EXPECT_FLOAT_EQ(grabbedAspects[0], c.aspect);

        EXPECT_FALSE(stage.captureCamera->Enabled());
        EXPECT_FALSE(stage.capture->IsCapturingEnabled());
        EXPECT_FALSE(stage.capture->GrabOutput());
        EXPECT_FLOAT_EQ(stage.captureCamera->Aspect(), exportAspect);
        // Compares pointers: the export texture itself has to come back, not a new one of the same
        // size.
        EXPECT_EQ(stage.capture->ActiveInput(), exportInput);
        EXPECT_EQ(stage.capture->CapturedFrame()->Width(), EXPORT_W);
        EXPECT_EQ(stage.capture->CapturedFrame()->Height(), EXPORT_H);
        EXPECT_EQ(engine::RenderTexture::TemporariesInUse(), temporaries) << "the still's texture went back";
    }
    int files = 0;
    // One file per case. If two thumbnails shared a name, one would replace the other and the
    // count would fall below 5.
    for (const auto& entry : fs::directory_iterator(CaptureRenderer::CachePath())) files += entry.path().extension() == ".png";
    EXPECT_EQ(files, 5);
}

TEST_F(CaptureRendererTest, AThumbnailShowsWhatThePreviewCameraSees) {
    // Unlike the tests above, this one compares rendered pixels and not just sizes and state.
    QV_REQUIRE_GL();
    Stage stage;
    LitSet set(stage);
    Start(stage);
    // Changed after the capture camera was initialised: it arrives through the mirroring.
    stage.camera->SetBackgroundColor({0.0f, 0.8f, 0.4f, 1.0f});
    std::shared_ptr<FileContainer> result;
    stage.capture->CaptureThumbnail(AspectRatio::w16h9, 192, 108, [&](std::shared_ptr<FileContainer> r) { result = r; });
    for (int i = 0; i < 10 && !result; ++i) stage.Step();
    ASSERT_NE(result, nullptr);
    const auto thumbnail = engine::PngCodec::Load(result->GetFilePath());
    ASSERT_TRUE(thumbnail.has_value());

    // The preview's own picture at the same size, for comparison.
    stage.preview->UpdateRenderTextureResolution(192, 108, false);
    stage.preview->StartCapturing();
    stage.Step(2);
    const engine::Image preview = stage.preview->CapturedFrame()->ToImage();
    // The last row is the top of the picture. The background of 0, 0.8 and 0.4 times 255 gives 0,
    // 204 and 102, the colour set after Initialize.
    EXPECT_EQ(thumbnail->GetPixel(0, thumbnail->Height() - 1), (engine::Color32{0, 204, 102, 255})) << "top left: sky";
    int far = 0;
    for (int y = 0; y < 108; ++y) {
        // A pixel counts as different when a channel is off by more than 6. Of the 20736 pixels,
        // 207 may be, about one percent, which leaves room for small differences along edges.
        for (int x = 0; x < 192; ++x) far += MaxChannelDifference(thumbnail->GetPixel(x, y), preview.GetPixel(x, y)) > 6;
    }
    EXPECT_LE(far, 192 * 108 / 100);
}

TEST_F(CaptureRendererTest, AThumbnailThatCannotBeWrittenIsReportedAsNone) {
    // A plain file takes the folder's name before the stage starts, so the folder cannot be
    // created and no image can be stored in it.
    std::ofstream(cache / "ImageCache") << "not a folder";
    Stage stage;
    Start(stage);
    engine::LogCapture log;
    int calls = 0;
    // Starts out non-null, so the null checked below must have come from the callback.
    std::shared_ptr<FileContainer> result = std::make_shared<FileContainer>();
    stage.capture->CaptureThumbnail(AspectRatio::w3h4, 30, 40, [&](std::shared_ptr<FileContainer> r) {
        result = std::move(r);
        ++calls;
    });
    for (int i = 0; i < 10 && calls == 0; ++i) stage.Step();
    ASSERT_EQ(calls, 1);
    EXPECT_EQ(result, nullptr);
    EXPECT_TRUE(log.Contains("[CaptureRenderer] Unable to store the thumbnail"));
    // The failure path has to switch the camera off as well, or it would go on rendering every
    // frame.
    EXPECT_FALSE(stage.captureCamera->Enabled());
}

} // namespace
} // namespace qv
