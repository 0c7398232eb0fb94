// A text plate in the picture: Latin and Arabic text drawn on the plate in front of the stage
// camera, as the preview and the capture camera see it.
#include "staging/TextPlateInstruction.h"
#include "staging/TextPlateService.h"

#include "manuscript/IPreviewCamera.h"
#include "manuscript/InstructionTrack.h"

#include "engine/Camera.h"
#include "engine/CanvasQuad.h"
#include "engine/Graphics.h"
#include "engine/Material.h"
#include "engine/Mesh.h"
#include "engine/Renderer.h"
#include "engine/Object.h"
#include "engine/PngCodec.h"
#include "engine/Scene.h"
#include "engine/Texture.h"
#include "engine/Transform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace qv {
namespace {

// This has to be a macro: GTEST_SKIP returns from the function it stands in, and from a helper it
// would leave only the helper. It comes before the stage is built, so nothing is set up without a
// device.
#define QV_REQUIRE_GL()                                                           \
    do {                                                                          \
        if (engine::Graphics::Backend() != engine::GraphicsBackend::OpenGL) {     \
            GTEST_SKIP() << "no OpenGL device";                                   \
        }                                                                         \
    } while (0)

// The stored picture must have exactly this size, 230400 pixels. The limits in the tests are
// shares of that area.
constexpr int W = 640, H = 360;
// QV_TEST_FIXTURES must be a string literal supplied by the build, since it is joined to the file
// name at compile time.
const char* kReference = QV_TEST_FIXTURES "/text_plate_reference.png";
// "Hello" above "welcome to the film" in Arabic (right to left, joined letters).
const char* kText = "Hello world \xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7 \xd8\xa8\xd9\x83\xd9\x85 \xd9\x81\xd9\x8a "
                    "\xd8\xa7\xd9\x84\xd9\x81\xd9\x8a\xd9\x84\xd9\x85";

// Presents a plain camera as the preview camera. It only borrows the pointer, so the camera must
// outlive its use as preview.
class CameraSeat : public IPreviewCamera {
public:
    explicit CameraSeat(engine::Camera* c) : camera(c) {}
    engine::Transform* CameraTransform() override { return &camera->GetTransform(); }
    engine::Camera* CameraComponent() override { return camera; }
    engine::Camera* camera;
};

std::unique_ptr<engine::Texture2D> Render(engine::Camera& camera, int width, int height) {
    engine::RenderTexture target(width, height, 24, engine::RenderTextureFormat::ARGB32, 4);
    // The target is a local, so the camera must be detached from it before this function returns.
    camera.SetTargetTexture(&target);
    camera.Render();
    camera.SetTargetTexture(nullptr);
    auto out = std::make_unique<engine::Texture2D>(width, height, engine::TextureFormat::RGBA32, false);
    // ReadPixels takes its pixels from the active render texture, which is global state. The
    // previous one is put back so that the local target does not stay active after it is gone.
    engine::RenderTexture* previous = engine::RenderTexture::Active();
    engine::RenderTexture::SetActive(&target);
    out->ReadPixels(engine::Rect(0, 0, static_cast<float>(width), static_cast<float>(height)), 0, 0);
    engine::RenderTexture::SetActive(previous);
    return out;
}

// Everything a picture test needs, set up by the constructor and withdrawn by the destructor. The
// camera and the plate belong to the scene; the seat belongs to the stage.
struct PlateStage {
    engine::Scene scene;
    engine::Camera* camera = nullptr;
    std::unique_ptr<CameraSeat> seat;
    TextPlateInstruction* plate = nullptr;

    PlateStage() {
        engine::Object* cameraObject = scene.CreateObject("PreviewCamera");
        // Shifted and turned on two axes, so a plate that ignored the camera's pose would not fill
        // the picture.
        cameraObject->GetTransform().SetPosition({2.0f, 1.5f, -3.0f});
        cameraObject->GetTransform().SetEulerAngles({10.0f, 30.0f, 0.0f});
        camera = cameraObject->AddComponent<engine::Camera>();
        camera->SetFieldOfView(40.0f);
        camera->SetNearClipPlane(0.15f);
        // A strong red, about (230, 26, 26) in bytes, that cannot be mistaken for the blue plate.
        // Wherever the plate is missing, this shows.
        camera->SetBackgroundColor({0.9f, 0.1f, 0.1f, 1.0f});
        camera->SetTargetSize(W, H);
        seat = std::make_unique<CameraSeat>(camera);
        // The preview camera and the plate service are static and are in place before the plate
        // instruction is created and shown.
        InstructionTrack::SetPreviewCamera(seat.get());
        TextPlateService::ProvideTextPlateService(TextPlateService::CreateTextPlateObject(scene, &cameraObject->GetTransform()));

        plate = scene.CreateObject("Manuscript")->AddComponent<TextPlateInstruction>();
        // The background colour is given as numbers and the text colour as strings, so both forms
        // have to be read. In bytes the background is about (26, 51, 115) and the text about (255,
        // 217, 77), which the pixel checks rely on.
        plate->SetParameters(std::make_shared<engine::Json>(engine::Json{
            {"text", kText}, {"backgroundColor", {0.1, 0.2, 0.45, 1}}, {"textColor", {"1", "0.85", "0.3", "1"}}}));
        // The parameters must be set before they are read here. No track runs the plate: the null
        // collaborators are enough because the stage shows it directly.
        plate->InitializeParameters();
        plate->Initialize(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        plate->EnableTextPlate(SelectionLayer::Front);
    }
    ~PlateStage() {
        // Both statics would otherwise still point at the seat and the plate object after these
        // are destroyed, and the next test would find them.
        InstructionTrack::SetPreviewCamera(nullptr);
        TextPlateService::ProvideTextPlateService(nullptr);
        scene.DestroyAll();
    }
};

// Regenerates the stored picture after an intended change; look at it before keeping it. Run:
// staging_tests --gtest_also_run_disabled_tests --gtest_filter='TextPlatePicture.DISABLED_WriteReference'
TEST(TextPlatePicture, DISABLED_WriteReference) {
    QV_REQUIRE_GL();
    PlateStage stage;
    ASSERT_TRUE(engine::PngCodec::Save(Render(*stage.camera, W, H)->ToImage(), kReference));
}

TEST(TextPlatePicture, MatchesTheReferencePicture) {
    QV_REQUIRE_GL();
    PlateStage stage;
    // Cleaning the text leaves a space after each word, the last one included.
    EXPECT_EQ(stage.plate->Text(), std::string(kText) + " ");
    engine::Image picture = Render(*stage.camera, W, H)->ToImage();
    auto reference = engine::PngCodec::Load(kReference);
    // A fatal check, since the optional is dereferenced right after it. The size checks are fatal
    // too, because the loop reads the reference at every pixel of W by H.
    ASSERT_TRUE(reference.has_value()) << "missing " << kReference;
    ASSERT_EQ(reference->Width(), W);
    ASSERT_EQ(reference->Height(), H);
    int far = 0;
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            engine::Color32 a = picture.GetPixel(x, y), b = reference->GetPixel(x, y);
            // A pixel is judged by its worst channel: (30, 51, 115) against (26, 51, 124) differs
            // by 9 and counts, while a difference of exactly 8 does not.
            if (std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)}) > 8) ++far;
        }
    }
    // Half a percent of the picture, 1152 pixels, may differ, which leaves room for small changes
    // along the edges of the letters.
    EXPECT_LE(far, W * H / 200) << far << " pixels differ from the reference by more than 8";
}

// The plate covers the whole picture in its background colour, whatever the camera's pose, and
// its text is drawn in the text colour; a second camera where the stage camera is (as the capture
// camera follows it) sees the same plate at its own size.
TEST(TextPlatePicture, FillsTheViewOfEveryCameraAtTheStageCamerasPlace) {
    QV_REQUIRE_GL();
    PlateStage stage;
    engine::Object* captureObject = stage.scene.CreateObject("CaptureCamera");
    captureObject->GetTransform().SetPosition(stage.camera->GetTransform().Position());
    captureObject->GetTransform().SetRotation(stage.camera->GetTransform().Rotation());
    auto* capture = captureObject->AddComponent<engine::Camera>();
    // The angle and near plane repeat the stage camera's. With the same pose, both cameras then
    // look through the same view.
    capture->SetFieldOfView(40.0f);
    capture->SetNearClipPlane(0.15f);
    // Green, unlike the stage camera's red, so a gap in the plate also fails here: its blue would
    // be 0 instead of 115.
    capture->SetBackgroundColor({0.0f, 1.0f, 0.0f, 1.0f});

    // Both sizes have the same shape, 16 to 9, so a plate that fills one view fills the other.
    for (auto [camera, width, height] : {std::tuple{stage.camera, W, H}, std::tuple{capture, 1280, 720}}) {
        engine::Image picture = Render(*camera, width, height)->ToImage();
        int background = 0, text = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const engine::Color32 p = picture.GetPixel(x, y);
                if (std::abs(p.r - 26) <= 3 && std::abs(p.g - 51) <= 3 && std::abs(p.b - 115) <= 3) ++background;
                // The full text colour passes these limits. Letter edges that blend far into the
                // blue background do not count.
                if (p.r > 230 && p.g > 190 && p.b < 110) ++text;
            }
        }
        // One pixel in from the border: at 640 by 360 these are (1, 1) and (638, 180).
        const engine::Color32 corner = picture.GetPixel(1, 1), edge = picture.GetPixel(width - 2, height / 2);
        EXPECT_NEAR(corner.b, 115, 3) << "the plate reaches the corner at " << width;
        EXPECT_NEAR(edge.b, 115, 3);
        // At least 80 percent must be plain background, 184320 pixels in the small picture. The
        // text needs only one pixel in 400, which is 576 there.
        EXPECT_GT(background, width * height * 8 / 10) << width;
        EXPECT_GT(text, width * height / 400) << "text pixels at " << width;
    }
}

TEST(TextPlatePicture, HidingThePlateLeavesTheStage) {
    QV_REQUIRE_GL();
    PlateStage stage;
    stage.plate->DisableTextPlate();
    const engine::Color32 centre = Render(*stage.camera, W, H)->ToImage().GetPixel(W / 2, H / 2);
    // The camera's red is expected, about 230 with a blue near 26. The plate would give a red of
    // 26 and a blue of 115.
    EXPECT_GT(centre.r, 200);
    EXPECT_LT(centre.b, 60);
}

// A shown plate covers the stage's transparent things too: a white sheet in the particles' render
// queue, in the room behind the plate, does not show through it.
TEST(TextPlatePicture, CoversTheSceneParticles) {
    QV_REQUIRE_GL();
    PlateStage stage;
    engine::Mesh sheet("Sheet");
    sheet.SetVertices({{-2, -2, 0}, {-2, 2, 0}, {2, 2, 0}, {2, -2, 0}});
    sheet.SetNormals(std::vector<engine::Vector3>(4, engine::Vector3(0, 0, -1)));
    sheet.SetUv({{0, 0}, {0, 1}, {1, 1}, {1, 0}});
    // Each triangle is listed in both directions, so the sheet shows whichever side faces the
    // camera.
    sheet.SetTriangles({0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2}, 0);
    sheet.RecalculateBounds();
    engine::Material white("Quorvane/FX/PremultUnlit-CG");
    white.SetMainColor(engine::Color::White());
    white.SetRenderQueue(3100);
    // As a child of the camera the sheet stays square to the view. At 1.5 units and 40 degrees the
    // view reaches less than one unit from the centre to each side, and the sheet reaches two, so
    // it also covers the pixel tested near the corner.
    engine::Object* dust = stage.scene.CreateObject("Dust", &stage.camera->GetTransform());
    dust->GetTransform().SetLocalPosition({0.0f, 0.0f, 1.5f});
    dust->AddComponent<engine::MeshFilter>()->SetSharedMesh(&sheet);
    dust->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(&white);

    stage.plate->DisableTextPlate();
    const engine::Color32 bare = Render(*stage.camera, W, H)->ToImage().GetPixel(2, 2);
    // Fatal, because if the sheet were not drawn at all, the check with the plate would pass
    // without proving anything.
    ASSERT_GT(bare.b, 200) << "without the plate the sheet shows";
    stage.plate->EnableTextPlate(SelectionLayer::Front);
    const engine::Color32 covered = Render(*stage.camera, W, H)->ToImage().GetPixel(2, 2);
    EXPECT_NEAR(covered.b, 115, 3) << "the plate's background over the sheet";
    EXPECT_NEAR(covered.r, 26, 3);
    // The material is declared after the stage and so is destroyed before it. The renderer lets go
    // of it while it still exists.
    dust->GetComponent<engine::MeshRenderer>()->SetSharedMaterials({});
}

} // namespace
} // namespace qv
