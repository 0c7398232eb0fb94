#pragma once
// The renderer on the camera that films the stage. Each frame the camera draws into the input
// render texture, one full-screen pass through the post-processing material turns it into the
// output texture, and the finished frame is offered to the preview display, the recorders and,
// on request, read back into a CPU-side texture. Events announce each render: one before the
// camera draws, one after the pass while the finished frame is current.
//
// Two objects carry it: "PreviewCamera" with this class and the capture camera with the derived
// CaptureRenderer. Main thread only (event subscription excepted).
#include "render/FileContainer.h"
#include "render/RenderEvent.h"

#include "host/screen/AspectRatio.h"
#include "render/ShaderLibrary.h"
#include "manuscript/IPreviewCamera.h"

#include "engine/Color.h"
#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/Routine.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace engine {
class Camera;
class Material;
class RenderTexture;
class Texture2D;
class Transform;
} // namespace engine

namespace qv {

class PreviewRenderer : public engine::Component, public IPreviewCamera {
public:
    // The longest side of the input texture when the aspect is forced.
    static constexpr int MAX_SIDE = 1280;
    // The background the manuscript gives the camera when its selection changes.
    static const engine::Color clearColor;
    static constexpr const char* VIGNETTE_TEXTURE = "ScreenEffects/Vignette/Vignette";
    static constexpr const char* GLOBAL_POST_RENDER_SHADER = "Quorvane/QuorvaneMobile-GlobalPostRender-CG";

    using ThumbnailCallback = std::function<void(std::shared_ptr<FileContainer>)>;
    using FreezeCallback = std::function<void(engine::Texture2D*)>;

    PreviewRenderer();
    ~PreviewRenderer() override;

    // The renderer that last ran Initialize (the capture renderer keeps its own).
    static PreviewRenderer* Instance() { return instance; }

    virtual bool GrabOutput() const { return grabPreviewOutput; }
    virtual void SetGrabOutput(bool grab) { grabPreviewOutput = grab; }
    virtual void Initialize(int width, int height);
    virtual void SetupTextures(int width, int height);
    virtual void TogglePreview(bool enabled);
    // Not supported here: thumbnails come from the capture renderer. Throws std::logic_error.
    virtual void CaptureThumbnail(AspectRatio ratio, int width, int height, ThumbnailCallback callback);
    virtual void StartCapturing() { SetGrabOutput(true); }
    virtual void StopCapturing() { SetGrabOutput(false); }

    void SetRenderTexture(engine::RenderTexture* input, engine::RenderTexture* output);
    // Drops stale pictures of the output and the input.
    void ClearRenderTexture();
    // Re-initialises for a new view size; with forceAspect the longest side is held to MAX_SIDE
    // and both sides of a reduced texture are even.
    void UpdateRenderTextureResolution(int width, int height, bool forceAspect);
    static float GetAspectRatio(AspectRatio ratio);
    // Reads back the frame rendered at the end of this frame and hands over CapturedFrame.
    void CaptureFreezeImage(FreezeCallback callback);

    RenderEvent::Handle AddOnPreRenderCallback(RenderEventDelegate handler) { return onPreRender.Add(std::move(handler)); }
    void RemoveOnPreRenderCallback(RenderEvent::Handle handle) { onPreRender.Remove(handle); }
    RenderEvent::Handle AddOnInternalPostRenderCallback(RenderEventDelegate handler) {
        return onInternalPostRender.Add(std::move(handler));
    }
    void RemoveOnPostRenderCallback(RenderEvent::Handle handle) { onInternalPostRender.Remove(handle); }
    // What is drawn onto the finished frame (the watermark) runs before every post-render handler,
    // so the recorders see the frame with it whatever the order of subscription.
    RenderEvent::Handle AddOnOverlayRenderCallback(RenderEventDelegate handler) { return onOverlayRender.Add(std::move(handler)); }
    void RemoveOnOverlayRenderCallback(RenderEvent::Handle handle) { onOverlayRender.Remove(handle); }
    void NotifyPreRender();
    void NotifyInternalPostRender();

    engine::Color CameraBackgroundColor() const;
    void SetCameraBackgroundColor(const engine::Color& color);
    // The film's aspect (width / height) given to the camera, or 0 for the picture's own.
    void SetFilmAspect(float aspect);
    float FilmAspect() const { return filmAspect; }

    // A new material on the pack's shader with the pack applied (no overlay).
    static std::shared_ptr<engine::Material> CreatePostProcessingMaterial(const ShaderLibrary::ShaderPack& pack);
    // The preview and the capture renderer share one material; it lives while either holds it.
    void SetPostProcessingMaterial(std::shared_ptr<engine::Material> material);
    engine::Material* GetPostProcessingMaterial() const { return postProcessingMaterial.get(); }
    const std::shared_ptr<engine::Material>& SharedPostProcessingMaterial() const { return postProcessingMaterial; }
    bool IsPostProcessingEnabled() const { return isPostProcessingEnabled; }
    void EnablePostProcessing();
    // Every image filter off.
    void ResetPostProcessingMaterial();
    // Every fade off and "_Fade" 1.
    void ResetPostprocessingFade();
    void SetShaderVariables(std::string_view name, float value);
    void Configure(const ShaderLibrary::ShaderPack* pack);
    void LoadShaderPack(const ShaderLibrary::ShaderPack* pack);
    void SetEffectIndices(int indices) { effectIndices = indices; }

    bool IsEnabled() const { return isEnabled; }
    void SetIsEnabled(bool enabled) { isEnabled = enabled; }
    bool IsRendererEnabled() const { return isRendererEnabled; }

    engine::Transform* CameraTransform() override { return cameraTransform.Get(); }
    engine::Camera* CameraComponent() override;
    engine::Texture2D* CapturedFrame() const { return capturedFrame.get(); }
    int Width() const { return width; }
    int Height() const { return height; }
    // Null once the texture is deleted, also when it was handed in from outside.
    engine::RenderTexture* ActiveInput() const;
    engine::RenderTexture* ActiveOutput() const;
    engine::Texture2D* VignetteOverlay() const { return vignetteOverlay.get(); }

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

protected:
    // The class named in error reports.
    virtual const char* TypeName() const { return "PreviewRenderer"; }
    // Whether this render raises the events and runs the pass.
    virtual bool IsRendering() const;

    // Finds the camera and hooks the renderer into its render; safe to call again.
    void BindCamera();
    void StartCommon();
    void ReplaceCapturedFrame(int frameWidth, int frameHeight);
    void StoreSize(int newWidth, int newHeight) { width = newWidth, height = newHeight; }

    std::unique_ptr<engine::Texture2D> capturedFrame;
    // The camera may be destroyed before the renderer: both read as null then.
    engine::Ref<engine::Camera> cameraComponent;
    engine::Ref<engine::Transform> cameraTransform;

private:
    float filmAspect = 0.0f;
    void OnCameraPreRender();
    void OnCameraImage(engine::RenderTexture& picture, engine::RenderTexture& target);
    void RunPostProcessingPass(engine::RenderTexture& picture, engine::RenderTexture& target);
    // The pass would only copy the input: the input is the finished frame itself.
    bool PassLeavesInputAsItIs(const engine::RenderTexture& input) const;
    void ReadBackFinishedFrame();
    void ReleasePassOutput();
    void SetupTexturesNow(int width, int height);
    engine::Routine FreezeImage(FreezeCallback callback);
    void Unhook();

    static inline PreviewRenderer* instance = nullptr;

    std::shared_ptr<engine::Material> postProcessingMaterial;
    RenderEvent onOverlayRender;
    RenderEvent onInternalPostRender;
    RenderEvent onPreRender;
    bool grabPreviewOutput = false;
    std::unique_ptr<engine::RenderTexture> activeInput;
    int effectIndices = 0;
    bool isEnabled = false;
    bool isRendererEnabled = false;
    int width = 0;
    int height = 0;
    engine::Ref<engine::RenderTexture> activeInputTexture;
    engine::Ref<engine::RenderTexture> activeOutputTexture;
    // The pooled texture the pass renders into; kept while the frame size stays.
    engine::RenderTexture* passOutput = nullptr;
    bool isPostProcessingEnabled = false;
    std::unique_ptr<engine::Texture2D> vignetteOverlay;

    engine::Ref<engine::Camera> hookedCamera;
    int preRenderHook = 0;
    int imageStepHook = 0;
};

} // namespace qv
