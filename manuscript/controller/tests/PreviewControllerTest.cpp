// The preview controller on a stage of its own: what its start sets up, the rectangle the page
// places, the copy into it and the playback clock after each frame, frame grabs and the recording
// resolution, through an in-process page.
#include "manuscript/controller/PreviewController.h"

#include "manuscript/RenderTime.h"
#include "render/CaptureRenderer.h"
#include "render/FileContainer.h"
#include "render/PreviewRenderer.h"
#include "render/RenderCaptureStorage.h"

#include "host/startup/CaptureRenderingService.h"
#include "host/files/FilePaths.h"
#include "host/screen/INativeScreenSize.h"
#include "host/startup/MainView.h"
#include "host/startup/ModalView.h"
#include "host/screen/NativeScreenUtils.h"
#include "render/ShaderLibrary.h"
#include "host/startup/ShaderService.h"

#include "engine/Camera.h"
#include "engine/FrameStepper.h"
#include "engine/Graphics.h"
#include "engine/Loop.h"
#include "engine/Material.h"
#include "engine/Object.h"
#include "engine/PngCodec.h"
#include "engine/Rect.h"
#include "engine/Scene.h"
#include "engine/Shader.h"
#include "engine/Texture.h"
#include "engine/Time.h"
#include "viewkit/FakePage.h"
#include "viewkit/ViewKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <unistd.h>

namespace qv {
namespace {

namespace fs = std::filesystem;

// A display whose points and pixels are equal, whatever flag GetSize is given. With no scale
// between the two units, the pixel rectangles expected below follow from the page's fractions and
// these sizes alone.
class FixedScreen : public INativeScreenSize {
public:
    FixedScreen(int width, int height) : width_(width), height_(height) {}
    ScreenData GetSize(bool) override {
        ScreenData d;
        d.pointWidth = d.pixelWidth = width_;
        d.pointHeight = d.pixelHeight = height_;
        return d;
    }

private:
    int width_, height_;
};

// A function, because kit is a member with a default initialiser and needs its options at
// construction.
viewkit::ViewKit::Options NoServer() {
    viewkit::ViewKit::Options o;
    o.serve = false;
    return o;
}

// What the stage camera clears to. It is far from the black that each frame starts with, so one
// pixel tells whether the frame was copied there; in bytes it is about 0, 204, 102.
const engine::Color SKY{0.0f, 0.8f, 0.4f, 1.0f};

// The program's objects as the preview controller finds them: the stage camera, the capture
// camera, and the host object with the page's view and the controller.
class PreviewControllerTest : public ::testing::Test {
protected:
    // The process-wide settings come first, then the objects that may read them. Components are
    // only added here: the tests call Step(2) before they look at what the controller's start has
    // set up, which leaves room to change a service first, as the test without the blit pack does.
    explicit PreviewControllerTest(int screenWidth = 320, int screenHeight = 180) {
        NativeScreenUtils::SetProvider(std::make_unique<FixedScreen>(screenWidth, screenHeight));
        engine::Graphics::SetScreenSize(screenWidth, screenHeight);
        // The process id keeps test processes that run side by side out of each other's folder,
        // which the destructor deletes as a whole.
        cache = fs::temp_directory_path() / ("qv-preview-controller-" + std::to_string(::getpid()));
        fs::create_directories(cache);
        FilePaths::SetTemporaryCachePath(cache.string());
        // The service gets the address of a fixture member, so the destructor has to withdraw it
        // before the library is destroyed.
        ShaderService::ProvideShaderLibraryService(&library);
        kit.Start();
        // Each frame starts from a black screen, as the host camera leaves it.
        loop.SetRenderCallback([] {
            // Null selects the screen. A render texture left active by earlier work would
            // otherwise take the clear in its place.
            engine::RenderTexture::SetActive(nullptr);
            engine::Graphics::ClearRenderTarget(true, true, {0.0f, 0.0f, 0.0f, 1.0f});
            engine::Camera::RenderAll();
        });
        engine::Object* stage = scene.CreateObject("PreviewCamera");
        camera = stage->AddComponent<engine::Camera>();
        camera->SetBackgroundColor(SKY);
        // The constructor passes neither renderer to the controller, yet the start test expects it
        // to hold exactly these two after two frames.
        preview = stage->AddComponent<PreviewRenderer>();
        engine::Object* film = scene.CreateObject("CaptureCamera");
        film->AddComponent<engine::Camera>();
        capture = film->AddComponent<CaptureRenderer>();
        engine::Object* host = scene.CreateObject("UICamera");
        view = scene.CreateObject("MainView")->AddComponent<MainView>();
        modal = scene.CreateObject("ModalView")->AddComponent<ModalView>();
        controller = host->AddComponent<PreviewController>();
        // The clock is shared by the whole process. It is zeroed here and again in the destructor,
        // so a test that leaves it at 500 does not shift the next one.
        RenderTime::SetCurrentTimeMS(0);
    }
    // The page was built on the kit and so goes before the kit shuts down. The loop quits while
    // the scene and its components still exist, since members are destroyed only after this body;
    // the global services are withdrawn last.
    ~PreviewControllerTest() override {
        page.reset();
        loop.Quit();
        kit.Shutdown();
        ShaderService::ProvideShaderLibraryService(nullptr);
        NativeScreenUtils::SetProvider(nullptr);
        FilePaths::SetTemporaryCachePath("");
        RenderTime::SetCurrentTimeMS(0);
        // With an error code, remove_all reports a failed delete through it instead of throwing,
        // and an exception leaving a destructor would end the test program.
        std::error_code ec;
        fs::remove_all(cache, ec);
    }

    // Updates the kit after each single frame, so that messages between page and program can move
    // on from one frame to the next. Stepping the frames in one go with one update at the end
    // would be another sequence.
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            stepper.Step(1);
            kit.Update();
        }
    }

    // Started, with the page open and the controller's calls bound.
    void StartWithPage() {
        // Two frames let the controller start before SetupViews hands it the views.
        Step(2);
        view->Init();
        view->CreateView("?q=1");
        // Gives the view up to five frames and stops at the first one where it exists; the
        // assertion below reports a view that did not come. A failed ASSERT returns from this
        // helper alone, and the macro requires the helper to be void.
        for (int i = 0; i < 5 && !view->viewCreated; ++i) Step();
        ASSERT_NE(view->GetView(), nullptr);
        // The calls are bound before the page opens, as the tests use them as soon as this helper
        // returns.
        controller->SetupViews(view, modal);
        page = std::make_unique<viewkit::FakePage>(kit);
        page->OpenAndUpdate(*view->GetView());
        Step();
        ASSERT_TRUE(page->IsReady());
    }

    // The answer text of a promise call.
    std::int64_t PromiseOf(const viewkit::FakePage::CallResult& r) {
        EXPECT_TRUE(r.answered) << r.error;
        // The answer is a JSON string that itself holds JSON, so it is decoded twice: the text
        // {"jsPromiseId":7} gives 7. The number says only which promise to watch; the outcome
        // comes as a separate event.
        return engine::Json::parse(r.value.get<std::string>()).at("jsPromiseId").get<std::int64_t>();
    }

    // How a promise ended. The message index is compared with AnswerMessage to prove which of the
    // two the program sent first.
    struct Settled {
        std::string event;  // "_promiseResolved" or "_promiseRejected"
        engine::Json data;
        std::size_t message = 0;  // its place among the program's messages
    };
    // Searches the messages from the oldest on for the event that settles this promise. Nothing is
    // consumed, so a test may ask again after each frame; an empty result means that the promise
    // is still open.
    std::optional<Settled> SettledPromise(std::int64_t id) {
        const std::vector<engine::Json> messages = page->Messages();
        for (std::size_t i = 0; i < messages.size(); ++i) {
            const engine::Json& m = messages[i];
            // The type check comes first because value() works on objects only. Ordinary call
            // answers are among these messages too and are skipped here.
            if (!m.is_object() || m.value("type", "") != "event") continue;
            const std::string name = m.value("name", "");
            if (name != "_promiseResolved" && name != "_promiseRejected") continue;
            // The event's first argument is text that holds JSON, with the promise's id and its
            // data inside.
            const engine::Json payload = engine::Json::parse(m.at("args").at(0).get<std::string>());
            if (payload.at("id").get<std::int64_t>() == id) return Settled{name, payload.at("data"), i};
        }
        return std::nullopt;
    }
    // Where the call's own answer is among the program's messages.
    std::size_t AnswerMessage(std::int64_t promiseId) {
        const std::vector<engine::Json> messages = page->Messages();
        for (std::size_t i = 0; i < messages.size(); ++i) {
            // The id sits in a JSON string within the message, so the message is searched as text
            // rather than by member. Settling events are excluded by their type, because the
            // position wanted is that of the call's answer.
            if (messages[i].dump().find("jsPromiseId") != std::string::npos &&
                messages[i].dump().find(std::to_string(promiseId)) != std::string::npos &&
                messages[i].value("type", "") != "event") {
                return i;
            }
        }
        // No match gives the number of messages, one past the last index.
        return messages.size();
    }

    // Copies the whole screen into an image the tests can probe. Pixels count from the lower left,
    // as in the rectangle the controller keeps, so a probe can be compared with XPos and YPos
    // directly.
    engine::Image Screen() {
        engine::RenderTexture& screen = engine::Graphics::Screen();
        engine::Texture2D readback(screen.Width(), screen.Height(), engine::TextureFormat::RGBA32, false);
        // ReadPixels takes its pixels from the active target, and null makes that the screen.
        engine::RenderTexture::SetActive(nullptr);
        readback.ReadPixels(engine::Rect(0, 0, static_cast<float>(screen.Width()), static_cast<float>(screen.Height())), 0, 0,
                            false);
        return readback.ToImage();
    }

    fs::path cache;
    ShaderLibrary library;
    viewkit::ViewKit kit{NoServer()};
    engine::Scene scene;
    // The loop refers to the scene and the stepper to the loop, so the three must stay declared in
    // this order: each is built after, and destroyed before, the one it uses.
    engine::Loop loop{scene};
    engine::FrameStepper stepper{loop};
    // Plain pointers to components that live in the scene. They are not cleared when a test
    // destroys a component, so capture or controller must not be used after its Destroy.
    engine::Camera* camera = nullptr;
    PreviewRenderer* preview = nullptr;
    CaptureRenderer* capture = nullptr;
    MainView* view = nullptr;
    ModalView* modal = nullptr;
    PreviewController* controller = nullptr;
    std::unique_ptr<viewkit::FakePage> page;
};

// Allows a difference of 3 in each colour byte for rounding on the way through textures and
// shaders, and ignores alpha. For the green of SKY, 204, the values 201 to 207 pass.
bool Near(const engine::Color32& a, const engine::Color& b) {
    const engine::Color32 c = b;
    return std::abs(a.r - c.r) <= 3 && std::abs(a.g - c.g) <= 3 && std::abs(a.b - c.b) <= 3;
}

TEST_F(PreviewControllerTest, StartingSetsUpBothRenderersTheRectangleAndTheCaptureStorage) {
    Step(2);
    EXPECT_EQ(controller->PreviewRenderingComponent(), preview);
    EXPECT_EQ(controller->CaptureRenderingComponent(), capture);
    EXPECT_EQ(controller->ActiveScreenRenderer(), preview);
    EXPECT_EQ(preview->Width(), 1280);
    // The size before a page has placed a rectangle. It does not derive from the 200 by 200 region
    // checked further down.
    EXPECT_EQ(preview->Height(), 720);
    // The shipped settings give no export size: the capture camera takes the HD one.
    EXPECT_EQ(controller->CaptureWidth(), CaptureRenderer::HD_WIDTH);
    EXPECT_EQ(capture->Width(), CaptureRenderer::HD_WIDTH);
    EXPECT_EQ(capture->Height(), CaptureRenderer::HD_HEIGHT);
    ASSERT_NE(preview->GetPostProcessingMaterial(), nullptr);
    EXPECT_EQ(preview->GetPostProcessingMaterial(), capture->GetPostProcessingMaterial()) << "one material for both";
    EXPECT_EQ(preview->GetPostProcessingMaterial()->GetShader(), library.GetShader("PreviewBlit")->ShaderProgram);
    EXPECT_FALSE(preview->IsPostProcessingEnabled());
    EXPECT_FALSE(capture->IsPostProcessingEnabled());
    ASSERT_NE(controller->RenderMaterial(), nullptr);
    EXPECT_EQ(controller->RenderMaterial()->GetShader()->Name(), PreviewController::BLIT_SHADER);
    EXPECT_EQ(controller->PreviewRegion(), (PreviewController::RenderRect{0, 0, 200, 200}));
    EXPECT_FALSE(controller->IsPreviewActive());
    EXPECT_FALSE(controller->ManualTimeIncrements());
    ASSERT_NE(controller->CaptureStorage(), nullptr);
    EXPECT_EQ(CaptureRenderingService::GetCaptureStorage(), controller->CaptureStorage());

    // Destroying the host object takes the controller with it, and the frame after that lets the
    // destruction happen. The service must not go on handing out a storage whose owner is gone.
    scene.Destroy(&controller->GetObject());
    Step();
    EXPECT_EQ(CaptureRenderingService::GetCaptureStorage(), nullptr) << "withdrawn with the controller";
}

TEST_F(PreviewControllerTest, WithoutTheBlitPackTheRenderersRunWithoutAMaterial) {
    // Withdrawn before the first frame, because the controller asks for the shader while it
    // starts. Only the material may be missing then: sizes and storage must still be set up.
    ShaderService::ProvideShaderLibraryService(nullptr);
    Step(2);
    EXPECT_EQ(preview->GetPostProcessingMaterial(), nullptr);
    EXPECT_EQ(capture->GetPostProcessingMaterial(), nullptr);
    EXPECT_EQ(preview->Width(), 1280);
    EXPECT_NE(controller->CaptureStorage(), nullptr);
}

// A screen of 1000 by 2000 keeps the arithmetic readable: page fractions of x and width count
// thousandths as pixels, those of y and height count double.
class PreviewOnTallScreen : public PreviewControllerTest {
protected:
    PreviewOnTallScreen() : PreviewControllerTest(1000, 2000) {}
};

TEST_F(PreviewOnTallScreen, ThePageCountsFromTheTopAndEverySideBecomesEven) {
    StartWithPage();
    std::vector<std::array<std::int32_t, 4>> raised;
    // Collects what the handler is told, so that each case can check both the values and that
    // there was exactly one call.
    controller->OnResizeHandler([&](std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) { raised.push_back({x, y, w, h}); });
    struct Case {
        std::array<float, 4> page;
        PreviewController::RenderRect rect;
        std::array<int, 2> texture;
    };
    // The page measures y from the top, the controller from the bottom. For y 0.25 and height 0.3,
    // the top edge is 500 pixels down and the rectangle 600 high, so YPos is 2000 - 500 - 600 =
    // 900. A width of 0.333 gives 333, which goes up to 334. In the last case 500 by 2000 is
    // scaled by 1280 / 2000 to 320 by 1280.
    const Case cases[] = {
        {{0, 0, 1, 0.5f}, {0, 1000, 1000, 1000}, {1000, 1000}},
        {{0, 0, 0.333f, 0.5f}, {0, 1000, 334, 1000}, {334, 1000}},
        {{0.1f, 0.25f, 0.8f, 0.3f}, {100, 900, 800, 600}, {800, 600}},
        // Odd products go up to the next even pixel: 0.0505 x 1000 = 50.5 -> 50, 0.0515 -> 51 -> 52.
        {{0.0515f, 0.0f, 0.5f, 0.5f}, {52, 1000, 500, 1000}, {500, 1000}},
        // The long side of the preview's texture stays at 1280 however tall the rectangle.
        {{0, 0, 0.5f, 1.0f}, {0, 0, 500, 2000}, {320, 1280}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.page[0] << "," << c.page[1] << "," << c.page[2] << "," << c.page[3]);
        raised.clear();
        const auto r = page->Call("ResizePreviewWindow", {c.page[0], c.page[1], c.page[2], c.page[3]});
        ASSERT_TRUE(r.answered) << r.error;
        EXPECT_EQ(controller->PreviewRegion(), c.rect);
        ASSERT_EQ(raised.size(), 1u);
        EXPECT_EQ(raised[0], (std::array<std::int32_t, 4>{c.rect.XPos, c.rect.YPos, c.rect.Width, c.rect.Height}));
        EXPECT_EQ(preview->Width(), c.texture[0]);
        EXPECT_EQ(preview->Height(), c.texture[1]);
        const engine::Rect shown = controller->GetPreviewRectangle();
        EXPECT_EQ(shown.width, static_cast<float>(c.rect.Width));
    }
}

TEST_F(PreviewOnTallScreen, ARectangleThatIsNoNumberIsRefusedAndNothingChanges) {
    StartWithPage();
    // A valid placement first, so that the region differs from the one set at start and a refused
    // call that reset it would be noticed.
    page->Call("ResizePreviewWindow", {0.0f, 0.0f, 0.5f, 0.5f});
    const PreviewController::RenderRect before = controller->PreviewRegion();
    const int textureWidth = preview->Width();
    int raised = 0;
    controller->OnResizeHandler([&](std::int32_t, std::int32_t, std::int32_t, std::int32_t) { ++raised; });
    // JSON has no NaN: a page sends them as null or as text, which the bridge refuses; what does
    // get through as a number is bounded before it becomes pixels.
    EXPECT_FALSE(page->Call("ResizePreviewWindow", {nullptr, 0.0f, 1.0f, 1.0f}).error.empty());
    EXPECT_FALSE(page->Call("ResizePreviewWindow", {"NaN", 0.0f, 1.0f, 1.0f}).error.empty());
    // Called directly, as these values cannot arrive through the page. The exception has to come
    // before anything is stored: region, texture and handler count are all compared afterwards.
    EXPECT_THROW(controller->ResizePreviewWindow(std::numeric_limits<float>::quiet_NaN(), 0, 1, 1), std::invalid_argument);
    EXPECT_THROW(controller->ResizePreviewWindow(0, 0, std::numeric_limits<float>::infinity(), 1), std::invalid_argument);
    EXPECT_EQ(controller->PreviewRegion(), before);
    EXPECT_EQ(preview->Width(), textureWidth);
    EXPECT_EQ(raised, 0);

    // Finite but huge numbers are accepted and limited. 1e30 stops at 1 << 24, or 16777216, up to
    // which a float holds whole numbers exactly. The height of -5 is within bounds and stays
    // negative, -5 x 2000 = -10000, while the texture, which needs a positive size, falls back to
    // one pixel.
    ASSERT_TRUE(page->Call("ResizePreviewWindow", {1e30f, 0.0f, 1e30f, -5.0f}).answered);
    EXPECT_EQ(controller->PreviewRegion().XPos, 1 << 24);
    EXPECT_EQ(controller->PreviewRegion().Height, -10000);
    EXPECT_EQ(preview->Width(), 1) << "a rectangle with no height has a 1 by 1 texture";
    EXPECT_EQ(preview->Height(), 1);
}

TEST_F(PreviewControllerTest, AfterEachFrameTheDisplayCopiesTheFrameAndTheClockMovesOnlyWhenAllowed) {
    Step(2);
    preview->EnablePostProcessing();
    controller->TogglePreviewRenderer(true);
    // In pixels from the lower left, unlike the page's fractions from the top. The rectangle
    // covers x 40 to 199 and y 20 to 109, so the probes at 39, 201, 19 and 111 fall just outside
    // it, and 120, 65 is its centre.
    controller->AdjustViewRectangle(40, 20, 160, 90);
    struct Case {
        const char* name;
        bool display;
        bool manual;
        bool drawn;
        bool clockMoves;
    };
    // The copy depends on the display alone. The clock needs both conditions: display on and no
    // manual increments. With the display off it stands still whichever way the second switch is
    // set.
    const Case cases[] = {
        {"display off", false, false, false, false},
        {"display off, manual increments", false, true, false, false},
        {"display on", true, false, true, true},
        {"display on, the recorder advances the clock", true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        controller->TogglePreviewDisplay(c.display);
        controller->ToggleManualTimeIncrements(c.manual);
        // A start other than zero shows a clock that was reset as well as one that moved on.
        RenderTime::SetCurrentTimeMS(500);
        Step(3);
        const engine::Image screen = Screen();
        EXPECT_EQ(Near(screen.GetPixel(120, 65), SKY), c.drawn) << "inside the rectangle";
        EXPECT_EQ(Near(screen.GetPixel(41, 21), SKY), c.drawn) << "its lower left corner";
        EXPECT_TRUE(Near(screen.GetPixel(39, 65), {0, 0, 0, 1})) << "left of it";
        EXPECT_TRUE(Near(screen.GetPixel(120, 19), {0, 0, 0, 1})) << "below it";
        EXPECT_TRUE(Near(screen.GetPixel(120, 111), {0, 0, 0, 1})) << "above it";
        EXPECT_TRUE(Near(screen.GetPixel(201, 65), {0, 0, 0, 1})) << "right of it";
        if (c.clockMoves) {
            // Three frames add three times the frame's length in milliseconds: with a frame of
            // 0.02 s, 500 would become 560. The leeway is 2 ms.
            EXPECT_NEAR(RenderTime::GetCurrentTimeMS(), 500 + 3 * 1000.0 * engine::Time::DeltaTime(), 2);
        } else {
            EXPECT_EQ(RenderTime::GetCurrentTimeMS(), 500);
        }
    }
}

TEST_F(PreviewControllerTest, AFrozenFrameIsShownInsteadOfTheLiveOneAndTheRecorderCanSwitchRenderers) {
    Step(2);
    preview->EnablePostProcessing();
    controller->TogglePreviewRenderer(true);
    controller->AdjustViewRectangle(0, 0, 320, 180);
    controller->TogglePreviewDisplay(true);
    engine::Texture2D frozen(4, 4, engine::TextureFormat::RGBA32, false);
    const engine::Color red{0.9f, 0.1f, 0.1f, 1.0f};
    // Sixteen colours for the 4 by 4 texture. Red is far from both SKY and black, so the probe
    // tells the frozen frame from the live one and from no copy at all.
    frozen.SetPixels(std::vector<engine::Color>(16, red));
    frozen.Apply(false);
    controller->SetFreezeFrameTexture(&frozen);
    controller->ToggleFreezeFrameDisplay(true);
    Step(2);
    EXPECT_TRUE(Near(Screen().GetPixel(160, 90), red));
    // The freeze ends before the test does, because the controller was given only a pointer to a
    // texture that lives in this function.
    controller->ToggleFreezeFrameDisplay(false);
    Step(2);
    EXPECT_TRUE(Near(Screen().GetPixel(160, 90), SKY));

    // The recorder shows the capture camera's picture while it films.
    controller->SetActiveRenderingComponent(capture);
    EXPECT_EQ(controller->ActiveScreenRenderer(), capture);
    controller->SetActiveRenderingComponent(preview);
    EXPECT_EQ(controller->ActiveScreenRenderer(), preview);
}

TEST_F(PreviewControllerTest, AGrabbedFrameIsOfferedAtItsAddressAndReleasedOnceThePageHasIt) {
    StartWithPage();
    int started = 0, stopped = 0;
    controller->StartCapturingEventHandler([&] { ++started; });
    controller->StopCapturingEventHandler([&] {
        ++stopped;
        EXPECT_TRUE(controller->IsCapturingFrame()) << "raised before the flag goes";
    });
    // The call answers with a promise id at once, while the grab itself runs over later frames.
    // This is what makes a second call possible in between.
    const std::int64_t first = PromiseOf(page->Call("GrabPreviewFrame", {192, 108}));
    EXPECT_TRUE(controller->IsCapturingFrame());
    EXPECT_EQ(started, 1);

    // A second grab while the first runs: refused at once, before its answer.
    const std::int64_t second = PromiseOf(page->Call("GrabPreviewFrame", {64, 64}));
    const std::optional<Settled> refused = SettledPromise(second);
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->event, "_promiseRejected");
    // Compared as text, so the order of the keys is checked along with the values.
    EXPECT_EQ(refused->data.dump(), R"({"status":"failure","path":"","thumbnail":""})");
    EXPECT_LT(refused->message, AnswerMessage(second)) << "rejected before the promise id went out";
    EXPECT_EQ(started, 1);

    // Steps only until the promise settles, with a limit of 20 frames so that a grab which never
    // ends fails the next assertion instead of hanging.
    for (int i = 0; i < 20 && !SettledPromise(first); ++i) Step();
    const std::optional<Settled> done = SettledPromise(first);
    ASSERT_TRUE(done.has_value());
    EXPECT_EQ(done->event, "_promiseResolved");
    const engine::Json& status = done->data;
    ASSERT_EQ(status.size(), 3u);
    EXPECT_EQ(status.begin().key(), "status") << "keys in the order the page reads them";
    EXPECT_EQ(status.at("status"), "success");
    // The member called path holds the id under which the storage keeps the still, not a place on
    // disk. The thumbnail address is built from the same id.
    const std::string id = status.at("path").get<std::string>();
    EXPECT_EQ(status.at("thumbnail"), "PreviewCapture/" + id + ".png");
    EXPECT_EQ(stopped, 1);
    EXPECT_FALSE(controller->IsCapturingFrame());

    RenderCaptureStorage* storage = controller->CaptureStorage();
    const std::optional<std::string> file = storage->StashedCaptureFile(id);
    ASSERT_TRUE(file.has_value());
    const auto png = engine::PngCodec::Load(*file);
    ASSERT_TRUE(png.has_value());
    EXPECT_EQ(png->Width(), 192);
    EXPECT_EQ(png->Height(), 108);
    EXPECT_TRUE(Near(png->GetPixel(96, 54), SKY)) << "what the stage camera films";
    // Setting QV_KEEP_GRAB to a file path keeps a copy of the picture for a look by eye. It has to
    // happen before the delivery below, which deletes the file.
    if (const char* keep = std::getenv("QV_KEEP_GRAB")) fs::copy_file(*file, keep, fs::copy_options::overwrite_existing);

    // Stands for the page having fetched the picture. The storage then drops both its entry and
    // the file; the path in file is the test's own copy and can still be checked.
    storage->CaptureDelivered(id);
    EXPECT_FALSE(storage->StashedCaptureFile(id).has_value());
    EXPECT_FALSE(fs::exists(*file)) << "the still's file goes with it";
    EXPECT_EQ(storage->Count(), 0u);
}

TEST_F(PreviewControllerTest, GrabsOfNoSizeOrAbsurdSizeAreRefusedWithTheFailureStatus) {
    StartWithPage();
    int started = 0;
    controller->StartCapturingEventHandler([&] { ++started; });
    // Zero and negative on either side, then one side too large with the other acceptable, so that
    // width and height are each shown to be checked on their own.
    for (auto size : std::vector<std::array<int, 2>>{{0, 100}, {100, 0}, {-4, 10}, {100000, 10}, {10, 9000}}) {
        SCOPED_TRACE(testing::Message() << size[0] << "x" << size[1]);
        const std::int64_t id = PromiseOf(page->Call("GrabPreviewFrame", {size[0], size[1]}));
        const std::optional<Settled> refused = SettledPromise(id);
        ASSERT_TRUE(refused.has_value());
        EXPECT_EQ(refused->event, "_promiseRejected");
        EXPECT_EQ(refused->data.dump(), R"({"status":"failure","path":"","thumbnail":""})");
        EXPECT_FALSE(controller->IsCapturingFrame());
    }
    // The sizes are refused before a capture begins, so listeners must not hear of a start that no
    // stop would follow.
    EXPECT_EQ(started, 0);
    EXPECT_FALSE(page->Call("GrabPreviewFrame", {"wide", 10}).error.empty()) << "not a number: the call is refused";
}

TEST_F(PreviewControllerTest, AGrabWhoseRendererGoesIsGivenUpAndTheNextOneRuns) {
    StartWithPage();
    const std::int64_t lost = PromiseOf(page->Call("GrabPreviewFrame", {32, 32}));
    // Destroys the component alone, in the middle of the grab, so nobody is left to deliver the
    // frame. Only the timeout can then settle the promise and lower the flag that would block
    // later grabs.
    scene.Destroy(capture);
    Step(PreviewController::GRAB_TIMEOUT_FRAMES + 2);
    const std::optional<Settled> given = SettledPromise(lost);
    ASSERT_TRUE(given.has_value());
    EXPECT_EQ(given->event, "_promiseRejected");
    EXPECT_EQ(given->data.at("status"), "failure");
    EXPECT_FALSE(controller->IsCapturingFrame());
    // Without a capture renderer a new grab fails at once instead of waiting.
    const std::int64_t next = PromiseOf(page->Call("GrabPreviewFrame", {32, 32}));
    // No frame is stepped between the call and this check: the refusal must already be there.
    ASSERT_TRUE(SettledPromise(next).has_value());
    EXPECT_EQ(SettledPromise(next)->event, "_promiseRejected");
}

TEST_F(PreviewControllerTest, TheRecordingResolutionIsSetBeforeTheAnswerAndBadSizesChangeNothing) {
    StartWithPage();
    const std::int64_t id = PromiseOf(page->Call("SetRecordingResolution", {640, 360}));
    const std::optional<Settled> set = SettledPromise(id);
    ASSERT_TRUE(set.has_value());
    EXPECT_EQ(set->event, "_promiseResolved");
    EXPECT_EQ(set->data, engine::Json::object());
    EXPECT_LT(set->message, AnswerMessage(id));
    EXPECT_EQ(capture->Width(), 640);
    EXPECT_EQ(capture->Height(), 360);
    // The renderer's input must follow the new size too, not just the numbers it reports.
    EXPECT_EQ(capture->ActiveInput()->Width(), 640);

    // Zero, negative and too large. After each of them both sides are compared with 640 by 360, so
    // a half-applied size would show.
    for (auto size : std::vector<std::array<int, 2>>{{0, 360}, {640, -1}, {20000, 360}}) {
        const std::int64_t bad = PromiseOf(page->Call("SetRecordingResolution", {size[0], size[1]}));
        ASSERT_TRUE(SettledPromise(bad).has_value());
        EXPECT_EQ(SettledPromise(bad)->event, "_promiseRejected");
        EXPECT_EQ(capture->Width(), 640);
        EXPECT_EQ(capture->Height(), 360);
    }
}

TEST_F(PreviewControllerTest, DuringARecordingStillsAndFilmSizesAreRefusedWithTheReason) {
    StartWithPage();
    ASSERT_EQ(SettledPromise(PromiseOf(page->Call("SetRecordingResolution", {640, 360})))->event, "_promiseResolved");
    bool recording = true;
    // The check is a callback asked anew for each request. It captures the variable by reference,
    // so setting recording to false below ends the recording for the controller without installing
    // another check.
    controller->SetRecordingCheck([&recording] { return recording; });
    const std::int64_t size = PromiseOf(page->Call("SetRecordingResolution", {320, 180}));
    ASSERT_TRUE(SettledPromise(size).has_value());
    EXPECT_EQ(SettledPromise(size)->event, "_promiseRejected");
    EXPECT_EQ(SettledPromise(size)->data["message"], PreviewController::BusyRecordingText);
    EXPECT_EQ(capture->Width(), 640) << "the film keeps the size it started with";
    const std::int64_t still = PromiseOf(page->Call("GrabPreviewFrame", {320, 180}));
    ASSERT_TRUE(SettledPromise(still).has_value());
    EXPECT_EQ(SettledPromise(still)->event, "_promiseRejected");
    EXPECT_EQ(SettledPromise(still)->data["status"], "failure");
    // This refusal carries a message beside the status, whereas the refusals for a bad size
    // consist of exactly three members without one.
    EXPECT_EQ(SettledPromise(still)->data["message"], PreviewController::BusyRecordingText);
    EXPECT_FALSE(controller->IsCapturingFrame());

    // The recorders' own marks count too: the clock driven by them, or the capture renderer on screen.
    recording = false;
    // The callback now says no, so IsRecording can be true only because of the manual clock.
    controller->ToggleManualTimeIncrements(true);
    EXPECT_TRUE(controller->IsRecording());
    controller->ToggleManualTimeIncrements(false);
    EXPECT_FALSE(controller->IsRecording());
    const std::int64_t after = PromiseOf(page->Call("SetRecordingResolution", {320, 180}));
    EXPECT_EQ(SettledPromise(after)->event, "_promiseResolved");
    EXPECT_EQ(capture->Width(), 320);
}

TEST_F(PreviewControllerTest, StillsNobodyCameForAreBoundedAndFilmsStayUntilTheirOwnersDeleteThem) {
    RenderCaptureStorage storage;
    // Writes a few bytes that are no real picture: the storage is asked only to keep and delete
    // the file, not to read it.
    auto still = [&](const std::string& id) {
        const fs::path file = cache / (id + ".png");
        std::ofstream(file) << "png";
        auto container = std::make_shared<FileContainer>();
        container->SetFilePath(file.string());
        return container;
    };
    storage.Stash("film", still("film"));
    // The <= stores one still more than the limit, with ids from 0 up to the limit, so exactly the
    // first has to give way. The film was stashed even earlier and must not be the one chosen.
    for (std::size_t i = 0; i <= RenderCaptureStorage::MAX_UNDELIVERED; ++i) storage.StashUntilDelivered(std::to_string(i), still(std::to_string(i)));
    EXPECT_FALSE(storage.StashedCaptureFile("0").has_value()) << "the oldest undelivered still went";
    EXPECT_FALSE(fs::exists(cache / "0.png"));
    EXPECT_TRUE(storage.StashedCaptureFile("1").has_value());
    // The full number of stills plus the film, which does not count towards the limit.
    EXPECT_EQ(storage.Count(), RenderCaptureStorage::MAX_UNDELIVERED + 1);
    storage.CaptureDelivered("film");
    EXPECT_TRUE(storage.StashedCaptureFile("film").has_value()) << "a film is not the page's to release";
    EXPECT_TRUE(fs::exists(cache / "film.png"));
    // Delivered twice, as a page may fetch the same picture again. The second call changes
    // nothing, so the count falls by one only.
    storage.CaptureDelivered("5");
    storage.CaptureDelivered("5");
    EXPECT_FALSE(storage.StashedCaptureFile("5").has_value());
    EXPECT_EQ(storage.Count(), RenderCaptureStorage::MAX_UNDELIVERED);
}

TEST_F(PreviewOnTallScreen, TheNativeResolutionIsTheDisplaysPixelsAndItsDpi) {
    // The dpi is a scale on the base of 96: 96 x 1.5 = 144. It is static and outlives the fixture,
    // so the last line puts 96 back for later tests.
    MainView::SetScreenDpi(96.0f * 1.5f);
    const PreviewController::NativeResolution r = PreviewController::GetNativeResolution();
    EXPECT_EQ(r.PixelWidth, 1000);
    EXPECT_EQ(r.PixelHeight, 2000);
    EXPECT_EQ(r.PointWidth, 1000);
    EXPECT_EQ(r.DPI, 144);
    MainView::SetScreenDpi(96.0f);
}

} // namespace
} // namespace qv
