/*
 * Turns the camera's picture into the finished preview frame. Initialize makes the input texture
 * and points the camera at it, and BindCamera hooks the camera's render. In a frame,
 * OnCameraPreRender raises the pre-render event, then OnCameraImage delivers the picture and runs
 * the post-processing pass, which sets activeOutputTexture and lets overlays draw on the result.
 * Without an input texture or a material the pass does nothing. activeInput owns its texture,
 * whereas activeInputTexture and activeOutputTexture only refer to one.
 */
#include "render/PreviewRenderer.h"

#include "render/CaptureRenderer.h"
#include "render/PostProcessingStack.h"

#include "host/platform/CrashHelp.h"
#include "host/platform/RuntimePlatform.h"
#include "manuscript/InstructionTrack.h"
#include "staging/IActiveCameraSource.h"

#include "engine/Camera.h"
#include "engine/Graphics.h"
#include "engine/Log.h"
#include "engine/Mathf.h"
#include "engine/Material.h"
#include "engine/Object.h"
#include "engine/Rect.h"
#include "engine/Resources.h"
#include "engine/Shader.h"
#include "engine/Texture.h"
#include "engine/Transform.h"

#include <algorithm>
#include <stdexcept>

namespace qv {

namespace {

// Kept apart from the fades, so that resetting the filters leaves a running fade alone, and the
// other way round.
constexpr const char* IMAGE_FILTERS[] = {"Vignette", "BlackAndWhite", "Sepia", "Bloom", "Sevents", "Blur"};
constexpr const char* FADES[] = {"Fade", "FadeP", "FadeBl"};

// An effect has a pair of keywords, so both are changed together; otherwise "_ON" and "_OFF" could
// be set at once.
void SwitchOff(engine::Material& material, std::string_view effect) {
    material.DisableKeyword(std::string(effect) + "_ON");
    material.EnableKeyword(std::string(effect) + "_OFF");
}

// The shot computations take the aspect of the camera that is filming: the capture camera while
// it captures, otherwise the preview camera.
class FilmingCameraSource : public IActiveCameraSource {
public:
    // The fallback while PreviewRenderer has no instance; set in Start and cleared in OnDestroy.
    PreviewRenderer* scene = nullptr;

    float GetActiveRatio() const override {
        CaptureRenderer* capture = CaptureRenderer::Instance();
        if (capture && capture->IsCapturingEnabled() && capture->CameraComponent()) {
            return capture->CameraComponent()->Aspect();
        }
        PreviewRenderer* preview = PreviewRenderer::Instance() ? PreviewRenderer::Instance() : scene;
        if (preview && preview->CameraComponent()) return preview->CameraComponent()->Aspect();
        // With no camera to ask, a square picture is assumed, so callers can divide by the ratio.
        return 1.0f;
    }
};

FilmingCameraSource& CameraSource() {
    // Provide is given this object's address, so it has to outlast the renderers that register it.
    static FilmingCameraSource source;
    return source;
}

// Phones multisample the input; elsewhere the post-processing anti-aliasing is enough.
int PlatformSamples() {
    // A count above 1 also rules out the in-place pass, see PassLeavesInputAsItIs.
    const RuntimePlatform platform = CurrentPlatform();
    return platform == RuntimePlatform::Android || platform == RuntimePlatform::IPhonePlayer ? 4 : 1;
}

// For positive sizes 607 becomes 608 and 608 stays.
int EvenUp(int value) { return value % 2 != 0 ? value + 1 : value; }

} // namespace

const engine::Color PreviewRenderer::clearColor{0.0f, 0.0f, 0.0f, 1.0f};

PreviewRenderer::PreviewRenderer() = default;

PreviewRenderer::~PreviewRenderer() = default;

engine::Camera* PreviewRenderer::CameraComponent() { return cameraComponent.Get(); }

engine::RenderTexture* PreviewRenderer::ActiveInput() const { return activeInputTexture.Get(); }

engine::RenderTexture* PreviewRenderer::ActiveOutput() const { return activeOutputTexture.Get(); }

// ---- lifecycle -------------------------------------------------------------------------------

void PreviewRenderer::Awake() { BindCamera(); }

// Called from Awake, StartCommon and Initialize, so it may run many times. The check against
// hookedCamera keeps one camera from being hooked twice, and a changed camera is unhooked before
// the new one is taken.
void PreviewRenderer::BindCamera() {
    engine::Camera* camera = GetComponent<engine::Camera>();
    cameraTransform = &GetTransform();
    cameraComponent = camera;
    if (camera == hookedCamera) return;
    Unhook();
    if (!camera) return;
    hookedCamera = camera;
    // Both hooks capture this, so Unhook has to remove them before the renderer goes away.
    preRenderHook = camera->AddPreRenderCallback([this] { OnCameraPreRender(); });
    imageStepHook = camera->AddRenderImageStep(
        [this](engine::RenderTexture& picture, engine::RenderTexture& target) { OnCameraImage(picture, target); },
        engine::ImageStepInput::CopiedFirst);
}

void PreviewRenderer::Unhook() {
    // A camera destroyed first took its hooks with it.
    if (engine::Camera* camera = hookedCamera.Get()) {
        camera->RemovePreRenderCallback(preRenderHook);
        camera->RemoveRenderImageStep(imageStepHook);
    }
    hookedCamera = nullptr;
}

void PreviewRenderer::StartCommon() {
    BindCamera();
    // Pointer events go to what the camera does not draw.
    if (cameraComponent) cameraComponent->SetEventMask(~cameraComponent->CullingMask());
}

void PreviewRenderer::Start() {
    StartCommon();
    if (auto bytes = engine::Resources::LoadBytes(VIGNETTE_TEXTURE)) {
        auto texture = std::make_unique<engine::Texture2D>(1, 1);
        // A missing or unreadable picture leaves vignetteOverlay as it was and does not stop the
        // start.
        if (texture->LoadImage(*bytes)) vignetteOverlay = std::move(texture);
    }
    // The timeline's camera actions and shot computations reach the stage camera through these.
    InstructionTrack::SetPreviewCamera(this);
    CameraSource().scene = this;
    IActiveCameraSource::Provide(&CameraSource());
}

// Takes down hooks first, so no camera callback arrives during the rest. The texture references
// and the active render texture are cleared before the owned textures are freed.
void PreviewRenderer::OnDestroy() {
    Unhook();
    postProcessingMaterial.reset();
    ReleasePassOutput();
    activeInputTexture = nullptr;
    activeOutputTexture = nullptr;
    engine::RenderTexture::SetActive(nullptr);
    capturedFrame.reset();
    activeInput.reset();
    // The shared registrations are withdrawn only where they still name this renderer, so one that
    // has taken over keeps its own.
    if (instance == this) instance = nullptr;
    if (InstructionTrack::PreviewCamera() == this) InstructionTrack::SetPreviewCamera(nullptr);
    if (CameraSource().scene == this) {
        CameraSource().scene = nullptr;
        if (IActiveCameraSource::Current() == &CameraSource()) IActiveCameraSource::Provide(nullptr);
    }
}

// ---- textures --------------------------------------------------------------------------------

void PreviewRenderer::Initialize(int newWidth, int newHeight) {
    try {
        StoreSize(newWidth, newHeight);
        // The instance is set here, not in Start, so the renderer initialised last is the current
        // one.
        instance = this;
        BindCamera();
        SetupTextures(newWidth, newHeight);
        // SetupTextures reports its own errors and returns, so activeInput may be null here; both
        // references then become empty and the pass is skipped.
        SetRenderTexture(activeInput.get(), nullptr);
    } catch (const std::exception& e) {
        CrashHelp::Report(TypeName(), e.what(), e);
    }
}

void PreviewRenderer::SetupTextures(int newWidth, int newHeight) {
    try {
        SetupTexturesNow(newWidth, newHeight);
    } catch (const std::exception& e) {
        CrashHelp::Report(TypeName(), e.what(), e);
    }
}

// Drops the old input and makes a new one of the given size, with a matching capturedFrame.
// activeInput is null in between and stays so if creation fails.
void PreviewRenderer::SetupTexturesNow(int newWidth, int newHeight) {
    if (activeInput) {
        // The reference and the camera let go of the old texture before it is released, so neither
        // is left with a freed target.
        if (activeInputTexture == activeInput.get()) activeInputTexture = nullptr;
        if (cameraComponent && cameraComponent->TargetTexture() == activeInput.get()) cameraComponent->SetTargetTexture(nullptr);
        activeInput->Release();
        activeInput.reset();
    }
    capturedFrame.reset();
    auto input = std::make_unique<engine::RenderTexture>(newWidth, newHeight, 32, engine::RenderTextureFormat::Default,
                                                         PlatformSamples());
    input->Create();
    // Stored only after Create has returned, so a failed texture does not become the input.
    activeInput = std::move(input);
    ReplaceCapturedFrame(activeInput->Width(), activeInput->Height());
}

void PreviewRenderer::ReplaceCapturedFrame(int frameWidth, int frameHeight) {
    capturedFrame = std::make_unique<engine::Texture2D>(frameWidth, frameHeight, engine::TextureFormat::RGB24, false);
    capturedFrame->Apply(false);
}

void PreviewRenderer::SetRenderTexture(engine::RenderTexture* input, engine::RenderTexture* output) {
    // Discards the contents of the previous pair, so it must run before the references are
    // replaced.
    ClearRenderTexture();
    // ReadBackFinishedFrame copies the whole output, which has the input's size, so capturedFrame
    // has to match it.
    if (input && capturedFrame) capturedFrame->Reinitialize(input->Width(), input->Height());
    activeInputTexture = input;
    activeOutputTexture = output;
    // The camera draws into the input from its next render on (the pass keeps it there too).
    if (input && cameraComponent) cameraComponent->SetTargetTexture(input);
}

void PreviewRenderer::ClearRenderTexture() {
    try {
        if (activeOutputTexture) activeOutputTexture->DiscardContents();
        if (activeInputTexture) activeInputTexture->DiscardContents();
    } catch (const std::exception& e) {
        CrashHelp::Report(TypeName(), e.what(), e);
    }
}

// Picks the texture size for a view. A zero side gives 1 by 1, which also avoids dividing by zero.
// Without forceAspect the size is taken as it is; with it, a view whose longer side exceeds
// MAX_SIDE is scaled down to that limit in its own proportions.
void PreviewRenderer::UpdateRenderTextureResolution(int viewWidth, int viewHeight, bool forceAspect) {
    if (viewWidth == 0 || viewHeight == 0) {
        Initialize(1, 1);
        return;
    }
    if (!forceAspect) {
        Initialize(viewWidth, viewHeight);
        return;
    }
    const float aspect = static_cast<float>(viewWidth) / static_cast<float>(viewHeight);
    const auto round = [](float value) { return static_cast<int>(engine::Mathf::RoundToEven(value)); };
    // Testing the longer side is enough, as the other is smaller. A view twice as high as wide and
    // over the limit becomes MAX_SIDE high and half of that wide, raised by one if odd.
    if (viewHeight > MAX_SIDE && aspect < 1.0f) {
        Initialize(EvenUp(round(aspect * static_cast<float>(MAX_SIDE))), MAX_SIDE);
    } else if (viewWidth > MAX_SIDE && aspect > 1.0f) {
        Initialize(MAX_SIDE, EvenUp(round(static_cast<float>(MAX_SIDE) / aspect)));
    } else if (viewWidth > MAX_SIDE && aspect == 1.0f) {
        Initialize(MAX_SIDE, MAX_SIDE);
    } else {
        Initialize(viewWidth, viewHeight);
    }
}

float PreviewRenderer::GetAspectRatio(AspectRatio ratio) {
    switch (ratio) {
    case AspectRatio::w16h9: return 1.7777778f;
    case AspectRatio::w9h16: return 0.5625f;
    case AspectRatio::w3h4: return 0.75f;
    // Any ratio not listed is treated as square.
    default: return 1.0f;
    }
}

void PreviewRenderer::SetFilmAspect(float aspect) {
    // Zero, negative and NaN all end up as 0, which means no film aspect, and the camera goes back
    // to its own. The value is stored even while there is no camera.
    filmAspect = aspect > 0.0f ? aspect : 0.0f;
    engine::Camera* camera = cameraComponent.Get();
    if (!camera) return;
    if (filmAspect > 0.0f) {
        camera->SetAspect(filmAspect);
    } else {
        camera->ResetAspect();
    }
}

void PreviewRenderer::TogglePreview(bool enabled) {
    if (cameraComponent) cameraComponent->SetEnabled(enabled);
    // Kept beside the camera's own switch, because IsRendering requires both.
    isRendererEnabled = enabled;
}

void PreviewRenderer::CaptureThumbnail(AspectRatio, int, int, ThumbnailCallback) {
    throw std::logic_error("PreviewRenderer.CaptureThumbnail is not implemented: thumbnails come from the capture renderer");
}

void PreviewRenderer::CaptureFreezeImage(FreezeCallback callback) { StartRoutine(FreezeImage(std::move(callback))); }

// Asks the pass for a copy of the finished frame, waits until the frame has ended and hands over
// capturedFrame. The texture still belongs to the renderer and is replaced by the next
// SetupTextures, so a callback that needs it longer has to copy it. The callback gets null when
// there is no such texture.
engine::Routine PreviewRenderer::FreezeImage(FreezeCallback callback) {
    SetGrabOutput(true);
    co_await engine::EndOfFrame{};
    SetGrabOutput(false);
    // The pass reads the pixels without applying them; that is done once here, before the callback
    // uses the texture.
    if (capturedFrame) capturedFrame->Apply(false);
    if (callback) callback(capturedFrame.get());
}

// ---- events and the pass ---------------------------------------------------------------------

void PreviewRenderer::NotifyPreRender() {
    if (onPreRender.HasHandlers()) onPreRender.Raise();
}

// Runs after activeOutputTexture is set, so handlers can draw on the result. Overlays go first,
// and the internal handlers therefore see them in the picture.
void PreviewRenderer::NotifyInternalPostRender() {
    if (onOverlayRender.HasHandlers()) onOverlayRender.Raise();
    if (onInternalPostRender.HasHandlers()) onInternalPostRender.Raise();
}

bool PreviewRenderer::IsRendering() const { return isRendererEnabled && cameraComponent && cameraComponent->Enabled(); }

void PreviewRenderer::OnCameraPreRender() {
    if (IsRendering()) NotifyPreRender();
}

void PreviewRenderer::OnCameraImage(engine::RenderTexture& picture, engine::RenderTexture& target) {
    // The camera's own target always receives its picture (it may have been drawn there); the rest
    // only while rendering.
    if (&picture != &target) engine::Graphics::Blit(&picture, &target);
    if (!IsRendering()) return;
    RunPostProcessingPass(picture, target);
    // Comes after the pass, so the copy includes effects and overlays. Without an output there is
    // nothing to read.
    if (GrabOutput() && activeOutputTexture) ReadBackFinishedFrame();
}

// Brings the picture into the input texture, then finishes it either in place or through the
// material into passOutput. In both cases the volume effects come next, activeOutputTexture names
// the result, and the overlay handlers run last.
void PreviewRenderer::RunPostProcessingPass(engine::RenderTexture& picture, engine::RenderTexture& target) {
    engine::RenderTexture* input = activeInputTexture.Get();
    if (!input || !postProcessingMaterial) return;

    // When the target is the input, OnCameraImage has already put the picture there.
    if (&target != input) engine::Graphics::Blit(&picture, input);
    // Catches a camera whose target was changed elsewhere, so that its next render lands in the
    // input again.
    if (cameraComponent && cameraComponent->TargetTexture() != input) cameraComponent->SetTargetTexture(input);
    engine::RenderTexture::SetActive(input);

    // Saves a texture and a full-screen copy when the material would change nothing; input and
    // output are then the same texture.
    if (&target == input && PassLeavesInputAsItIs(*input)) {
        // A texture from an earlier frame that needed the material is no longer used, so it goes
        // back to the pool.
        ReleasePassOutput();
        activeOutputTexture = input;
        PostProcessingStack::Apply(*input);
        NotifyInternalPostRender();
        return;
    }

    const int outWidth = std::max(1, input->Width()), outHeight = std::max(1, input->Height());
    // The temporary texture is kept from frame to frame and exchanged only when the size changes.
    // After a change from 1280 by 720 to 640 by 360, the next pass releases the old one and takes
    // a new one.
    if (!passOutput || passOutput->Width() != outWidth || passOutput->Height() != outHeight) {
        ReleasePassOutput();
        passOutput = engine::RenderTexture::GetTemporary(outWidth, outHeight);
    }
    // The material's filters and fades come before the volume effects, which work on its result.
    engine::Graphics::Blit(input, passOutput, *postProcessingMaterial);
    PostProcessingStack::Apply(*passOutput);

    activeOutputTexture = passOutput;
    NotifyInternalPostRender();
}

// Every condition must hold: a camera and a material, no multisampling, a clear of the whole
// background, a full viewport and a material that merely copies. A viewport of width 0.5, for
// example, would leave the other half unpainted, and overlays of the last frame would stay there.
bool PreviewRenderer::PassLeavesInputAsItIs(const engine::RenderTexture& input) const {
    // What is drawn over the finished frame (effects, overlays) lands in the input then; the camera
    // paints all of it again next frame, so nothing of one frame stays in the next.
    const engine::Camera* camera = cameraComponent.Get();
    if (!camera || !postProcessingMaterial || input.AntiAliasing() > 1) return false;
    const engine::CameraClearFlags clears = camera->ClearFlags();
    if (clears != engine::CameraClearFlags::SolidColor && clears != engine::CameraClearFlags::Skybox) return false;
    const engine::Rect& r = camera->ViewportRect();
    if (r.x != 0.0f || r.y != 0.0f || r.width != 1.0f || r.height != 1.0f) return false;
    // Asked last and anew in each pass, since switching on a filter or fade can change the answer.
    return engine::Graphics::BlitCopies(*postProcessingMaterial);
}

// The caller has checked that activeOutputTexture is set. ReadPixels takes the active render
// texture, so the output is made active for the copy and the previous one put back afterwards.
void PreviewRenderer::ReadBackFinishedFrame() {
    if (!capturedFrame) return;
    engine::RenderTexture* previous = engine::RenderTexture::Active();
    engine::RenderTexture::SetActive(activeOutputTexture.Get());
    capturedFrame->ReadPixels(engine::Rect(0.0f, 0.0f, static_cast<float>(activeOutputTexture->Width()),
                                           static_cast<float>(activeOutputTexture->Height())),
                             0, 0, false);
    engine::RenderTexture::SetActive(previous);
}

void PreviewRenderer::ReleasePassOutput() {
    if (!passOutput) return;
    // Cleared before the texture is given back, so ActiveOutput does not answer one that may be
    // handed to someone else.
    if (activeOutputTexture == passOutput) activeOutputTexture = nullptr;
    engine::RenderTexture::ReleaseTemporary(passOutput);
    passOutput = nullptr;
}

// ---- camera and material ---------------------------------------------------------------------

engine::Color PreviewRenderer::CameraBackgroundColor() const {
    // Without a camera the answer is a default colour, and the setter below does nothing.
    return cameraComponent ? cameraComponent->BackgroundColor() : engine::Color{};
}

void PreviewRenderer::SetCameraBackgroundColor(const engine::Color& color) {
    if (cameraComponent) cameraComponent->SetBackgroundColor(color);
}

std::shared_ptr<engine::Material> PreviewRenderer::CreatePostProcessingMaterial(const ShaderLibrary::ShaderPack& pack) {
    auto material = std::make_shared<engine::Material>(pack.ShaderProgram);
    material->SetName("PostProcessing");
    // Null as the second argument, as in LoadShaderPack; the pack is applied to the material
    // alone.
    pack.Apply(material.get(), nullptr);
    return material;
}

void PreviewRenderer::SetPostProcessingMaterial(std::shared_ptr<engine::Material> material) {
    postProcessingMaterial = std::move(material);
    // The flag belongs to the material, not the renderer: a new one has not had its shader and
    // keywords set, so EnablePostProcessing must run again for it.
    isPostProcessingEnabled = false;
}

// Does its work once per material; later calls return at once, so filters switched on meanwhile
// are kept. Without a material the flag stays false and a later call can still succeed.
void PreviewRenderer::EnablePostProcessing() {
    if (isPostProcessingEnabled || !postProcessingMaterial) return;
    postProcessingMaterial->SetShader(engine::Shader::Find(GLOBAL_POST_RENDER_SHADER));
    postProcessingMaterial->EnableKeyword("FXAA_OFF");
    postProcessingMaterial->DisableKeyword("FXAA_ON");
    // Only the image filters are switched off here; the fades have their own reset.
    ResetPostProcessingMaterial();
    isPostProcessingEnabled = true;
}

void PreviewRenderer::ResetPostProcessingMaterial() {
    if (!postProcessingMaterial) return;
    for (const char* effect : IMAGE_FILTERS) SwitchOff(*postProcessingMaterial, effect);
}

void PreviewRenderer::ResetPostprocessingFade() {
    if (!postProcessingMaterial) return;
    for (const char* effect : FADES) SwitchOff(*postProcessingMaterial, effect);
    // The keywords alone leave the last fade value in the material, so it is put back to 1 as
    // well.
    postProcessingMaterial->SetFloat("_Fade", 1.0f);
}

void PreviewRenderer::SetShaderVariables(std::string_view name, float value) {
    // Values set before there is a material are dropped, not stored for later.
    if (postProcessingMaterial) postProcessingMaterial->SetFloat(name, value);
}

// Makes the material from the pack the first time. An existing material is kept, even when another
// pack is given, and a null pack changes nothing.
void PreviewRenderer::Configure(const ShaderLibrary::ShaderPack* pack) {
    if (!pack) return;
    try {
        if (!postProcessingMaterial) {
            if (!pack->ShaderProgram || !pack->ShaderProgram->IsSupported()) {
                // A shader that is missing or unsupported switches the component off and leaves it
                // without a material.
                SetEnabled(false);
                return;
            }
            SetPostProcessingMaterial(CreatePostProcessingMaterial(*pack));
        }
        // Every device of the engine makes depth render textures, so nothing more to refuse here.
    } catch (const std::exception& e) {
        CrashHelp::Report(TypeName(), e.what(), e);
    }
}

// Applies the pack to the current material, whereas Configure builds one; a null pack is ignored.
void PreviewRenderer::LoadShaderPack(const ShaderLibrary::ShaderPack* pack) {
    if (pack) pack->Apply(postProcessingMaterial.get(), nullptr);
}

} // namespace qv
