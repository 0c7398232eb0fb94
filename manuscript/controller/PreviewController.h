#pragma once
// The film preview's controller: owns the preview rectangle of the screen that the page leaves
// free and the two renderers behind it (the on-screen preview and the off-screen capture). While
// the preview display is on, after the host camera has rendered a frame, the active renderer's
// finished frame (or a frozen frame) is copied into the rectangle and the playback clock moves on
// by the frame time. It answers the page's preview calls: placing the rectangle, grabbing a frame
// as a picture the page can load, and the recording resolution. Main thread only.
#include "host/startup/InterfaceControllerBase.h"
#include "host/startup/JSPromise.h"
#include "render/IRecordingPreview.h"

#include "engine/Routine.h"

#include "engine/Rect.h"
#include "engine/Ref.h"
#include "viewkit/Event.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace engine {
class Material;
class Mesh;
class Texture;
} // namespace engine

namespace qv {

class CaptureRenderer;
class PreviewRenderer;
class RenderCaptureStorage;

class PreviewController : public InterfaceControllerBase, public IRecordingPreview {
public:
    static constexpr int INIT_PREVIEW_WIDTH = 1280;
    static constexpr int INIT_PREVIEW_HEIGHT = 720;
    static constexpr int MAX_SIDE = 1280;
    // The largest side a frame grab or the recording resolution may ask for.
    static constexpr int MAX_REQUESTED_SIDE = 8192;
    // A grab whose picture never arrives (its renderer went) is given up after this many frames
    // (a grab takes four).
    static constexpr int GRAB_TIMEOUT_FRAMES = 600;
    static constexpr const char* PREVIEW_CAMERA = "PreviewCamera";
    static constexpr const char* CAPTURE_CAMERA = "CaptureCamera";
    static constexpr const char* BLIT_SHADER = "Quorvane/QuorvaneMobile-BLIT-CG";
    static constexpr const char* POST_PROCESSING_PACK = "PreviewBlit";
    // The resource-server marker of grabbed frames.
    static constexpr const char* CAPTURE_FOLDER = "PreviewCapture";

    using ResizeDelegate = viewkit::Event<std::int32_t, std::int32_t, std::int32_t, std::int32_t>;
    using CaptureDelegate = viewkit::Event<>;

    // Native screen pixels, origin at the bottom left.
    struct RenderRect {
        std::int32_t XPos = 0;
        std::int32_t YPos = 0;
        std::int32_t Width = 0;
        std::int32_t Height = 0;
        void Resize(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
            XPos = x, YPos = y, Width = width, Height = height;
        }
        engine::Rect GetRect() const {
            return engine::Rect(static_cast<float>(XPos), static_cast<float>(YPos), static_cast<float>(Width),
                                static_cast<float>(Height));
        }
        bool operator==(const RenderRect&) const = default;
    };

    struct NativeResolution {
        std::int32_t PixelWidth = 0;
        std::int32_t PixelHeight = 0;
        std::int32_t PointWidth = 0;
        std::int32_t PointHeight = 0;
        float ScaleFactor = 1.0f;
        std::int32_t DPI = 0;
    };

    PreviewController();
    ~PreviewController() override;

    void OnReadyForBindings(std::int64_t frameId, const std::string& path, bool isMainFrame) override;

    // ---- page calls ----
    // Fractions of the screen, origin at the top left.
    void ResizePreviewWindow(float x, float y, float width, float height);
    // A promise: {"status", "path", "thumbnail"}.
    std::string GrabPreviewFrame(std::int32_t width, std::int32_t height);
    // "SetRecordingResolution": a promise resolved with {} before it is answered.
    std::string SetSize(std::int32_t width, std::int32_t height);

    // Tells whether a film or animated picture is being recorded: the capture renderer is
    // theirs then, and neither a still nor a new film size may take it.
    using RecordingCheck = std::function<bool()>;
    void SetRecordingCheck(RecordingCheck check) { recordingCheck = std::move(check); }
    bool IsRecording() const;
    static constexpr const char* BusyRecordingText = "Not possible while a film is being recorded.";

    // ---- for the other controllers, the manuscript states and the recorders ----
    viewkit::HandlerId OnResizeHandler(ResizeDelegate::Handler handler) { return onResize.Subscribe(std::move(handler)); }
    void RemoveResizeHandler(viewkit::HandlerId id) { onResize.Unsubscribe(id); }
    viewkit::HandlerId StartCapturingEventHandler(CaptureDelegate::Handler handler) {
        return onStartedCapturing.Subscribe(std::move(handler));
    }
    viewkit::HandlerId StopCapturingEventHandler(CaptureDelegate::Handler handler) {
        return onStoppedCapturing.Subscribe(std::move(handler));
    }
    // Raised right after the preview picture is drawn onto the screen, for what lies over it.
    viewkit::HandlerId PreviewDrawnHandler(CaptureDelegate::Handler handler) { return onPreviewDrawn.Subscribe(std::move(handler)); }
    void RemovePreviewDrawnHandler(viewkit::HandlerId id) { onPreviewDrawn.Unsubscribe(id); }
    void DispatchResizeEvent();
    void TogglePreviewRenderer(bool on) override;
    void TogglePreviewDisplay(bool on) override { isPreviewActive = on; }
    void ToggleManualTimeIncrements(bool on) override { manualTimeIncrements = on; }
    void ToggleFreezeFrameDisplay(bool on) { displayFreezeFrame = on; }
    void SetFreezeFrameTexture(engine::Texture* texture);
    void SetActiveRenderingComponent(PreviewRenderer* renderer) override;
    engine::Rect GetPreviewRectangle() const { return previewRegion.GetRect(); }
    // The page's rectangle; the picture takes the largest part of it with the preview camera's
    // aspect, centred (the rest stays the screen's clear colour).
    void AdjustViewRectangle(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
    // The part of the rectangle a picture of that aspect (width / height; 0: the rectangle's own) fills.
    static RenderRect FitAspect(const RenderRect& area, float aspect);
    static NativeResolution GetNativeResolution();

    PreviewRenderer* ActiveScreenRenderer() const;
    PreviewRenderer* PreviewRenderingComponent() const;
    CaptureRenderer* CaptureRenderingComponent() const;
    // The recorders' view of the same.
    PreviewRenderer* ActiveScreenRenderer() override { return std::as_const(*this).ActiveScreenRenderer(); }
    PreviewRenderer* PreviewRenderingComponent() override { return std::as_const(*this).PreviewRenderingComponent(); }
    CaptureRenderer* CaptureRenderingComponent() override { return std::as_const(*this).CaptureRenderingComponent(); }
    RenderCaptureStorage* CaptureStorage() const { return captureStorage.get(); }
    engine::Material* RenderMaterial() const { return renderMaterial.get(); }
    const RenderRect& PreviewRegion() const { return previewRegion; }
    bool IsPreviewActive() const { return isPreviewActive; }
    bool IsCapturingFrame() const { return isCapturingFrame; }
    bool ManualTimeIncrements() const { return manualTimeIncrements; }
    bool DisplaysFreezeFrame() const { return displayFreezeFrame; }
    int CaptureWidth() const { return captureWidth; }
    int CaptureHeight() const { return captureHeight; }

    void Start() override;
    void OnPostRender() override;
    void OnDestroy() override;

private:
    void SetupRenderers();
    void DrawPreview(engine::Texture& source);
    engine::Routine GrabTimeout(std::uint64_t grab, JSPromise promise);
    void EndGrab();

    ResizeDelegate onResize;
    CaptureDelegate onStartedCapturing;
    CaptureDelegate onStoppedCapturing;
    CaptureDelegate onPreviewDrawn;

    engine::Ref<PreviewRenderer> activeScreenRenderer;
    engine::Ref<PreviewRenderer> previewRenderingComponent;
    engine::Ref<CaptureRenderer> captureRenderingComponent;
    std::unique_ptr<engine::Material> renderMaterial;
    std::unique_ptr<engine::Mesh> previewQuad;
    bool isCapturingFrame = false;
    std::uint64_t grabSerial = 0;
    RenderRect previewRegion;
    // The rectangle the page left, and the camera aspect the picture was last fitted to.
    RenderRect pageRegion;
    float fittedAspect = 0.0f;
    bool hasPreviewRegion = false;
    bool isPreviewActive = false;
    bool displayFreezeFrame = false;
    engine::Ref<engine::Texture> freezeFrameTexture;
    int captureWidth = 0;
    int captureHeight = 0;
    bool manualTimeIncrements = false;
    std::unique_ptr<RenderCaptureStorage> captureStorage;
    std::shared_ptr<bool> alive_;
    RecordingCheck recordingCheck;
};

} // namespace qv
