/*
 * Turns the rectangle given by the page into a fitted picture area and draws the film there after
 * the host camera has rendered. Start must run first: it finds the renderers, builds the quad and
 * material for drawing, and publishes the capture storage. A resize then flows through
 * AdjustViewRectangle, which keeps both the page's rectangle and the fitted one, and on to the
 * resize subscribers; OnPostRender repeats that path when the film's aspect changes. Frame grabs,
 * size changes and recordings share one capture renderer, so the page calls that use it ask
 * IsRecording first.
 */
#include "manuscript/controller/PreviewController.h"

#include "manuscript/RenderTime.h"
#include "render/CaptureRenderer.h"
#include "render/FileContainer.h"
#include "render/PreviewRenderer.h"
#include "render/RenderCaptureStorage.h"

#include "host/screen/AspectRatio.h"
#include "host/platform/BuildSetting.h"
#include "host/startup/CaptureRenderingService.h"
#include "host/platform/CrashHelp.h"
#include "host/startup/JSPromise.h"
#include "host/startup/MainView.h"
#include "host/screen/NativeScreenUtils.h"
#include "host/screen/ScreenPresenter.h"
#include "host/platform/QuorvaneBuildSettings.h"
#include "host/startup/ShaderService.h"

#include "engine/Camera.h"
#include "engine/Graphics.h"
#include "engine/Guid.h"
#include "engine/Log.h"
#include "engine/Material.h"
#include "engine/Matrix4x4.h"
#include "engine/Mesh.h"
#include "engine/Object.h"
#include "engine/Scene.h"
#include "engine/Shader.h"
#include "engine/Texture.h"
#include "engine/Time.h"
#include "viewkit/View.h"

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace qv {

namespace {

// Truncated towards zero, then made even upwards when odd. The product is bounded first: a
// fraction from the page may be anything a float holds.
std::int32_t EvenPixels(float product) {
    // 2^24 fits easily into 32 bits, so the cast below is defined even for an infinite product. A
    // NaN would pass through the clamp, which is why ResizePreviewWindow refuses such input.
    constexpr float LIMIT = 1 << 24;
    const auto value = static_cast<std::int32_t>(std::clamp(product, -LIMIT, LIMIT));
    // 101.7 becomes 101 and then 102; -3.5 becomes -3 and then -2.
    return value % 2 != 0 ? value + 1 : value;
}

// A grab starts from this answer and overwrites it on success, so the page finds the same three
// keys either way.
engine::Json FailureStatus() {
    engine::Json status = engine::Json::object();
    status["status"] = "failure";
    status["path"] = "";
    status["thumbnail"] = "";
    return status;
}

bool InRequestRange(std::int32_t side) { return side >= 1 && side <= PreviewController::MAX_REQUESTED_SIDE; }

} // namespace

// The flag outlives no controller by itself: grab callbacks hold it weakly and check it before
// they touch any member.
PreviewController::PreviewController() : alive_(std::make_shared<bool>(true)) {}

PreviewController::~PreviewController() { *alive_ = false; }

// ---- start -----------------------------------------------------------------------------------

void PreviewController::Start() {
    // A failure here is reported and swallowed, so the material, the quad and the storage below
    // are still created.
    try {
        SetupRenderers();
    } catch (const std::exception& e) {
        CrashHelp::Report("PreviewController", std::string("Unable to set up the preview: ") + e.what(), e);
    }
    renderMaterial = std::make_unique<engine::Material>(engine::Shader::Find(BLIT_SHADER));
    renderMaterial->SetName("PreviewCopy");
    previewQuad = std::make_unique<engine::Mesh>("Preview quad");
    // The corners run from -1 to 1, the full extent of clip space, so DrawPreview can place the
    // quad with a scale and a shift alone. The two triangles share the diagonal from corner 0 to
    // corner 2.
    previewQuad->SetVertices({{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}});
    previewQuad->SetUv({{0, 0}, {0, 1}, {1, 1}, {1, 0}});
    previewQuad->SetTriangles({0, 1, 2, 0, 2, 3}, 0);
    previewQuad->RecalculateBounds();
    // A stand-by area until the page sends its own. pageRegion stays empty meanwhile, which keeps
    // OnPostRender from refitting it.
    previewRegion.Resize(0, 0, 200, 200);
    hasPreviewRegion = true;
    manualTimeIncrements = false;
    captureStorage = std::make_unique<RenderCaptureStorage>();
    // The service gets a plain pointer while this controller keeps ownership, so OnDestroy has to
    // withdraw it.
    CaptureRenderingService::ProvidePreviewCaptureStorage(captureStorage.get());
}

void PreviewController::SetupRenderers() {
    captureWidth = 0;
    captureHeight = 0;
    if (std::shared_ptr<QuorvaneBuildSettings> settings = QuorvaneBuildSettings::Load()) {
        if (const BuildSetting* active = settings->GetActiveBuildSetting()) {
            captureWidth = active->MobileExportWidth;
            captureHeight = active->MobileExportHeight;
        }
    }
    // The shipped settings leave the export size open (0): a texture of no pixels would record
    // nothing, so the capture camera takes the HD size until the page sets one.
    if (!InRequestRange(captureWidth) || !InRequestRange(captureHeight)) {
        // Both sides are replaced together: a setting of 1920 by 0 gives the HD pair and not a mix
        // of the two.
        captureWidth = CaptureRenderer::HD_WIDTH;
        captureHeight = CaptureRenderer::HD_HEIGHT;
    }

    // Both renderers receive this one material. It stays null when the shader pack is missing, and
    // is passed on all the same.
    std::shared_ptr<engine::Material> postProcessing;
    ShaderLibrary* library = ShaderService::ShaderLibraryService();
    if (const ShaderLibrary::ShaderPack* pack = library ? library->GetShader(POST_PROCESSING_PACK) : nullptr) {
        postProcessing = PreviewRenderer::CreatePostProcessingMaterial(*pack);
    } else {
        engine::Log::Warning(std::string("PreviewController: no \"") + POST_PROCESSING_PACK +
                             "\" shader pack, the renderers run without post-processing");
    }

    engine::Scene& scene = GetScene();
    engine::Object* previewObject = scene.Find(PREVIEW_CAMERA);
    PreviewRenderer* preview = previewObject ? previewObject->GetComponent<PreviewRenderer>() : nullptr;
    if (preview) {
        preview->Initialize(INIT_PREVIEW_WIDTH, INIT_PREVIEW_HEIGHT);
        // Setting the material leaves post-processing off until a manuscript switches it on.
        preview->SetPostProcessingMaterial(postProcessing);
    } else {
        engine::Log::Error(std::string("PreviewController: no preview renderer on \"") + PREVIEW_CAMERA + "\"");
    }
    // Stored even when null, so users of these references check them before use.
    previewRenderingComponent = preview;

    engine::Object* captureObject = scene.Find(CAPTURE_CAMERA);
    CaptureRenderer* capture = captureObject ? captureObject->GetComponent<CaptureRenderer>() : nullptr;
    if (capture) {
        capture->Initialize(captureWidth, captureHeight);
        capture->SetPostProcessingMaterial(postProcessing);
    } else {
        engine::Log::Error(std::string("PreviewController: no capture renderer on \"") + CAPTURE_CAMERA + "\"");
    }
    captureRenderingComponent = capture;
    // The preview renderer is on screen from the start. IsRecording treats the capture renderer in
    // this place as a sign of a running recording.
    activeScreenRenderer = preview;
}

void PreviewController::OnDestroy() {
    *alive_ = false;
    // Withdrawn only if the service still points to this storage, so that one registered since by
    // someone else is left in place.
    if (captureStorage && CaptureRenderingService::GetCaptureStorage() == captureStorage.get()) {
        CaptureRenderingService::ProvidePreviewCaptureStorage(nullptr);
    }
    onResize.Clear();
    onStartedCapturing.Clear();
    onStoppedCapturing.Clear();
}

// ---- page calls ------------------------------------------------------------------------------

void PreviewController::OnReadyForBindings(std::int64_t, const std::string&, bool) {
    if (!mainView || !mainView->GetView()) return;
    // Bound as an action because it returns nothing; the two below are functions whose promise
    // string goes back to the page.
    mainView->BindAction("ResizePreviewWindow",
                         [this](float x, float y, float width, float height) { ResizePreviewWindow(x, y, width, height); });
    mainView->BindFunc("GrabPreviewFrame", [this](std::int32_t width, std::int32_t height) { return GrabPreviewFrame(width, height); });
    mainView->BindFunc("SetRecordingResolution", [this](std::int32_t width, std::int32_t height) { return SetSize(width, height); });
}

// Turns fractions of the screen into even pixels. On a 1920 by 1080 screen, x 0.25, y 0.25, width
// 0.5 and height 0.5 give left 480, bottom 270, width 960 and height 540.
void PreviewController::ResizePreviewWindow(float x, float y, float width, float height) {
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(width) || !std::isfinite(height)) {
        throw std::invalid_argument("ResizePreviewWindow: the rectangle is not a finite number");
    }
    const NativeResolution screen = GetNativeResolution();
    const auto W = static_cast<float>(screen.PixelWidth);
    const auto H = static_cast<float>(screen.PixelHeight);
    const std::int32_t left = EvenPixels(W * x);
    // The page counts from the top, the screen from the bottom.
    const std::int32_t bottom = EvenPixels((1.0f - height - y) * H);
    const std::int32_t pixelWidth = EvenPixels(W * width);
    const std::int32_t pixelHeight = EvenPixels(H * height);
    AdjustViewRectangle(left, bottom, pixelWidth, pixelHeight);
    DispatchResizeEvent();
}

// Takes one still at a time. The promise is settled by the capture callback or by GrabTimeout,
// whichever comes first, and both finish with EndGrab.
std::string PreviewController::GrabPreviewFrame(std::int32_t width, std::int32_t height) {
    JSPromise promise(mainView ? mainView->GetUIViewWrapper() : nullptr);
    engine::Json status = FailureStatus();
    CaptureRenderer* capture = captureRenderingComponent.Get();
    if (IsRecording()) {
        status["message"] = BusyRecordingText;
        status["displayError"] = true;
        promise.Reject(status);
        return promise.ToJsonString();
    }
    // These refusals carry no message, unlike the one above, which asks for its text to be
    // displayed.
    if (isCapturingFrame || !capture || !captureStorage || !InRequestRange(width) || !InRequestRange(height)) {
        promise.Reject(status);
        return promise.ToJsonString();
    }
    isCapturingFrame = true;
    // The flag and the serial are set before the capture is requested, so a callback that runs at
    // once already finds its own number.
    const std::uint64_t grab = ++grabSerial;
    onStartedCapturing.Raise();
    std::weak_ptr<bool> alive = alive_;
    StartRoutine(GrabTimeout(grab, promise));
    capture->CaptureThumbnail(AspectRatio::free, width, height, [this, alive, grab, promise](std::shared_ptr<FileContainer> result) mutable {
        // The flag is tested first because the later tests read members of the controller. The
        // serial sorts out late pictures: if grab 3 timed out and grab 4 is running, the picture
        // of 3 is deleted and grab 4 goes on undisturbed.
        if (alive.expired() || !*alive.lock() || grab != grabSerial || promise.IsResolved()) {
            // Nobody waits for this still any more (the controller went, or the grab timed out):
            // it does not stay on disk.
            if (result) result->Delete();
            if (!promise.IsResolved()) promise.Reject(FailureStatus());
            return;
        }
        engine::Json answer = FailureStatus();
        if (result && captureStorage) {
            // A fresh id per still keeps two grabs from sharing a name. The page receives it bare
            // as the path, and with folder and extension as the thumbnail.
            const std::string id = engine::Guid::NewGuid().ToString('D');
            // Released once the page has loaded it.
            captureStorage->StashUntilDelivered(id, std::move(result));
            answer["status"] = "success";
            answer["path"] = id;
            answer["thumbnail"] = std::string(CAPTURE_FOLDER) + "/" + id + ".png";
            promise.Resolve(answer);
        } else {
            if (result) result->Delete();
            promise.Reject(answer);
        }
        EndGrab();
    });
    return promise.ToJsonString();
}

engine::Routine PreviewController::GrabTimeout(std::uint64_t grab, JSPromise promise) {
    engine::Frames wait(GRAB_TIMEOUT_FRAMES);
    co_await wait;
    // The timer is not cancelled when a grab ends, so it has to recognise that it is out of date.
    // If grab 1 finished early and grab 2 has begun since, the serial is 2 and the timer of grab 1
    // leaves without ending grab 2.
    if (!isCapturingFrame || grab != grabSerial || promise.IsResolved()) co_return;
    engine::Log::Warning("PreviewController: the frame grab did not finish in time");
    promise.Reject(FailureStatus());
    EndGrab();
}

void PreviewController::EndGrab() {
    // Raised while the flag is still set, so a handler that asks for another grab at this point is
    // refused.
    onStoppedCapturing.Raise();
    isCapturingFrame = false;
    // What the still's read-back used goes back to the system.
    malloc_trim(0);
}

std::string PreviewController::SetSize(std::int32_t width, std::int32_t height) {
    JSPromise promise(mainView ? mainView->GetUIViewWrapper() : nullptr);
    CaptureRenderer* capture = CaptureRenderer::Instance();
    if (IsRecording()) {
        promise.Reject({{"error", true}, {"displayError", true}, {"message", BusyRecordingText}});
        return promise.ToJsonString();
    }
    if (!capture || !InRequestRange(width) || !InRequestRange(height)) {
        promise.Reject(engine::Json::object());
        return promise.ToJsonString();
    }
    // The renderer has its new size before the promise resolves, so the page may start a recording
    // as soon as it is answered.
    capture->Initialize(width, height);
    promise.Resolve(engine::Json::object());
    return promise.ToJsonString();
}

bool PreviewController::IsRecording() const {
    // The check is optional, and calling an empty std::function would throw.
    if (recordingCheck && recordingCheck()) return true;
    // The recorders take the capture renderer for the screen and drive the clock themselves.
    CaptureRenderer* capture = captureRenderingComponent.Get();
    // The null test matters: with both references empty the comparison alone would be true, and a
    // failed setup would look like a recording.
    return manualTimeIncrements || (capture && activeScreenRenderer.Get() == capture);
}

// ---- for the others ------------------------------------------------------------------------

void PreviewController::DispatchResizeEvent() {
    if (onResize.Count() == 0) return;
    onResize.Raise(previewRegion.XPos, previewRegion.YPos, previewRegion.Width, previewRegion.Height);
}

void PreviewController::TogglePreviewRenderer(bool on) {
    if (PreviewRenderer* renderer = activeScreenRenderer.Get()) renderer->TogglePreview(on);
}

void PreviewController::SetFreezeFrameTexture(engine::Texture* texture) { freezeFrameTexture = texture; }

void PreviewController::SetActiveRenderingComponent(PreviewRenderer* renderer) { activeScreenRenderer = renderer; }

PreviewRenderer* PreviewController::ActiveScreenRenderer() const { return activeScreenRenderer.Get(); }

PreviewRenderer* PreviewController::PreviewRenderingComponent() const { return previewRenderingComponent.Get(); }

CaptureRenderer* PreviewController::CaptureRenderingComponent() const { return captureRenderingComponent.Get(); }

// Shrinks one side and centres the result. An area of 1000 by 600 with aspect 0.5625 is too wide:
// 600 * 0.5625 = 337.5 rounds to 338, and the picture starts (1000 - 338) / 2 = 331 pixels in.
PreviewController::RenderRect PreviewController::FitAspect(const RenderRect& area, float aspect) {
    // Written as a negation so that a NaN aspect also returns the area unchanged.
    if (!(aspect > 0.0f) || area.Width <= 0 || area.Height <= 0) return area;
    RenderRect fitted = area;
    const auto even = [](float value) {
        const auto pixels = static_cast<std::int32_t>(std::lround(value));
        // Rounds to the nearest pixel, then down to an even count, but not below 2. The min at the
        // call sites keeps that floor from exceeding an area one pixel wide or high.
        return std::max<std::int32_t>(2, pixels - pixels % 2);
    };
    if (static_cast<float>(area.Width) > static_cast<float>(area.Height) * aspect) {
        fitted.Width = std::min(area.Width, even(static_cast<float>(area.Height) * aspect));
    } else {
        fitted.Height = std::min(area.Height, even(static_cast<float>(area.Width) / aspect));
    }
    fitted.XPos = area.XPos + (area.Width - fitted.Width) / 2;
    fitted.YPos = area.YPos + (area.Height - fitted.Height) / 2;
    return fitted;
}

void PreviewController::AdjustViewRectangle(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
    // The page's rectangle is kept unfitted, because a later aspect must be fitted into the whole
    // of it and not into the previous picture.
    pageRegion.Resize(x, y, width, height);
    PreviewRenderer* preview = previewRenderingComponent.Get();
    // Remembered so that OnPostRender can notice a change. Without a preview renderer it is 0, and
    // FitAspect then returns the full rectangle.
    fittedAspect = preview ? preview->FilmAspect() : 0.0f;
    const RenderRect fitted = FitAspect(pageRegion, fittedAspect);
    // A rectangle turned inside out by the page has no picture; the renderer makes 1 by 1 of it.
    if (preview) preview->UpdateRenderTextureResolution(std::max(0, fitted.Width), std::max(0, fitted.Height), true);
    previewRegion = fitted;
    hasPreviewRegion = true;
}

PreviewController::NativeResolution PreviewController::GetNativeResolution() {
    const ScreenData data = NativeScreenUtils::GetNativeDisplayData(true);
    NativeResolution resolution;
    resolution.PixelWidth = data.pixelWidth;
    resolution.PixelHeight = data.pixelHeight;
    resolution.PointWidth = data.pointWidth;
    resolution.PointHeight = data.pointHeight;
    resolution.ScaleFactor = data.scaleFactor;
    resolution.DPI = static_cast<std::int32_t>(MainView::ScreenDpi());
    return resolution;
}

// ---- after the host camera -----------------------------------------------------------------

void PreviewController::OnPostRender() {
    // While the display is off this also skips the clock update at the end, so playback time
    // stands still.
    if (!hasPreviewRegion || !isPreviewActive) return;
    // The film's aspect changed (another manuscript, the aspect setting): the picture is fitted
    // into the page's rectangle again, and whatever follows the rectangle hears of it.
    if (PreviewRenderer* preview = previewRenderingComponent.Get(); preview && pageRegion.Width > 0) {
        // An exact comparison is enough, as the remembered value came from the same call.
        if (preview->FilmAspect() != fittedAspect) {
            AdjustViewRectangle(pageRegion.XPos, pageRegion.YPos, pageRegion.Width, pageRegion.Height);
            DispatchResizeEvent();
        }
    }
    engine::Texture* source = nullptr;
    // The frozen frame replaces the renderer's output entirely; if its texture is gone, nothing is
    // drawn and the drawn event is not raised.
    if (displayFreezeFrame) {
        source = freezeFrameTexture.Get();
    } else if (PreviewRenderer* renderer = activeScreenRenderer.Get()) {
        source = renderer->ActiveOutput();
    }
    // While a recording runs the page sees a picture now and then: a frame nobody sees is not drawn.
    const bool unseen = engine::Time::CaptureDeltaTime() > 0.0f && !ScreenPresenter::PictureWanted();
    if (source && !unseen) {
        DrawPreview(*source);
        if (onPreviewDrawn.Count() > 0) onPreviewDrawn.Raise();
    }
    // Runs whether or not a picture was drawn. With manual increments the recorder moves the
    // clock, and adding the frame time here would advance it twice.
    if (!manualTimeIncrements) RenderTime::UpdateCurrentTimeMS(engine::Time::DeltaTime());
}

void PreviewController::DrawPreview(engine::Texture& source) {
    if (!renderMaterial || !previewQuad || previewRegion.Width <= 0 || previewRegion.Height <= 0) return;
    engine::RenderTexture& screen = engine::Graphics::Screen();
    // At least 1, because both sizes are divisors below.
    const auto W = static_cast<float>(std::max(1, screen.Width()));
    const auto H = static_cast<float>(std::max(1, screen.Height()));
    // With x 480 and width 960 on a screen 1920 wide, the scale is 960 / 1920 = 0.5 and the shift
    // (960 + 960) / 1920 - 1 = 0. The quad then spans -0.5 to 0.5, which is pixels 480 to 1440.
    const engine::Rect r = previewRegion.GetRect();
    // The unit quad onto the rectangle: an orthographic projection of the screen's pixels.
    const engine::Matrix4x4 model =
        engine::Matrix4x4::Translate({(2.0f * r.x + r.width) / W - 1.0f, (2.0f * r.y + r.height) / H - 1.0f, 0.0f}) *
        engine::Matrix4x4::Scale({r.width / W, r.height / H, 1.0f});
    // The active target is remembered and put back at the end, so that later drawing is not
    // diverted to the screen.
    engine::RenderTexture* previous = engine::RenderTexture::Active();
    engine::RenderTexture::SetActive(nullptr);
    renderMaterial->SetTexture("_MainTex", &source);
    engine::Graphics::DrawMeshNow(*previewQuad, model, *renderMaterial, 0);
    // The material outlives this draw, so it should not go on referring to a texture that belongs
    // to someone else.
    renderMaterial->SetTexture("_MainTex", nullptr);
    engine::RenderTexture::SetActive(previous);
}

} // namespace qv
