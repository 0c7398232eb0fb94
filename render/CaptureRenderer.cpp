/*
 * Renders the scene through a second camera that follows the preview camera, into a texture from
 * which frames are captured. Initialize finds the cameras, builds the textures and starts a
 * warm-up render; LateUpdate keeps the two cameras in step. A thumbnail borrows a texture of its
 * own for a few frames in GrabScreen, and CompleteThumbnail stores the picture and informs the
 * caller. captureInput is the standing target, to which each detour returns. TogglePreview
 * switches the camera on only while it is needed.
 */
#include "render/CaptureRenderer.h"

#include "host/platform/CrashHelp.h"
#include "host/files/FilePaths.h"
#include "host/platform/RuntimePlatform.h"

#include "engine/Camera.h"
#include "engine/Guid.h"
#include "engine/Object.h"
#include "engine/Scene.h"
#include "engine/Texture.h"
#include "engine/Transform.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace qv {

namespace {

// Samples per pixel for the render textures: four on phones, and one, meaning no multisampling,
// elsewhere.
int PlatformSamples() {
    const RuntimePlatform platform = CurrentPlatform();
    return platform == RuntimePlatform::Android || platform == RuntimePlatform::IPhonePlayer ? 4 : 1;
}

std::filesystem::path ImageCacheFolder() {
    std::filesystem::path folder = std::filesystem::path(FilePaths::TemporaryCachePath()) / CaptureRenderer::CACHE_FOLDER;
    std::error_code ec;
    // An error is not reported here; if the folder is missing, the write in WriteFile fails and
    // throws.
    std::filesystem::create_directories(folder, ec);
    return folder;
}

void WriteFile(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (out) out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes what is still buffered, so a full disk may show only here. The stream is
    // therefore tested after it, and a partial file is removed.
    if (out) out.close();
    if (!out) {
        std::error_code ec;
        std::filesystem::remove(file, ec);
        throw std::runtime_error("cannot write " + file.string());
    }
}

} // namespace

CaptureRenderer::CaptureRenderer() = default;

CaptureRenderer::~CaptureRenderer() = default;

// ---- lifecycle -------------------------------------------------------------------------------

void CaptureRenderer::Start() {
    StartCommon();
    // Kept off until TogglePreview, so the scene is not drawn a second time in every frame.
    if (cameraComponent) cameraComponent->SetEnabled(false);
    isCapturingEnabled = false;
    SetGrabOutput(false);
    emulatePreviewCamera = true;
    cachePath = ImageCacheFolder();
}

void CaptureRenderer::OnDestroy() {
    PreviewRenderer::OnDestroy();
    captureInput.reset();
    // Another renderer may have registered itself since; its entry must stay.
    if (instance == this) instance = nullptr;
}

void CaptureRenderer::LateUpdate() {
    if (parentTransform && emulatePreviewCamera) MirrorPreviewCamera();
}

void CaptureRenderer::MirrorPreviewCamera() {
    engine::Transform& own = GetTransform();
    own.SetPosition(parentTransform->Position());
    own.SetRotation(parentTransform->Rotation());
    // Position and rotation are followed even when one of the cameras is missing; only the lens
    // settings need both.
    if (!parentCamera || !cameraComponent) return;
    // Only what changed is written.
    if (parentCamera->FieldOfView() != currentFOV) {
        currentFOV = parentCamera->FieldOfView();
        cameraComponent->SetFieldOfView(currentFOV);
    }
    if (parentCamera->BackgroundColor() != currentBGcolor) {
        currentBGcolor = parentCamera->BackgroundColor();
        cameraComponent->SetBackgroundColor(currentBGcolor);
    }
    if (parentCamera->NearClipPlane() != currentNearClip) {
        currentNearClip = parentCamera->NearClipPlane();
        cameraComponent->SetNearClipPlane(currentNearClip);
    }
    if (parentCamera->FarClipPlane() != currentFarClip) {
        currentFarClip = parentCamera->FarClipPlane();
        cameraComponent->SetFarClipPlane(currentFarClip);
    }
}

// TogglePreview sets the flag and the camera together, but the camera can also be switched off
// directly, so both are asked.
bool CaptureRenderer::IsRendering() const { return isCapturingEnabled && cameraComponent && cameraComponent->Enabled(); }

// ---- textures --------------------------------------------------------------------------------

void CaptureRenderer::Initialize(int width, int height) {
    try {
        StoreSize(width, height);
        defaultWidth = width;
        defaultHeight = height;
        instance = this;
        BindCamera();
        // Without a preview camera parentTransform is not set here, and LateUpdate mirrors only
        // when it is set.
        if (engine::Object* preview = GetScene().Find(PREVIEW_CAMERA)) {
            parentTransform = &preview->GetTransform();
            parentCamera = preview->GetComponent<engine::Camera>();
            if (parentCamera) {
                // The clip planes are not taken here; MirrorPreviewCamera writes them as soon as
                // they differ from its stored values.
                currentFOV = parentCamera->FieldOfView();
                currentBGcolor = parentCamera->BackgroundColor();
            }
            if (cameraComponent) {
                cameraComponent->SetFieldOfView(currentFOV);
                cameraComponent->SetBackgroundColor(currentBGcolor);
                // Divided as floats: 1280 by 720 gives 1.78, where whole numbers would give 1.
                cameraComponent->SetAspect(static_cast<float>(width) / static_cast<float>(height));
            }
        }
        SetupTextures(width, height);
        SetRenderTexture(captureInput.get(), nullptr);
        StartRoutine(ColdStart());
    } catch (const std::exception& e) {
        CrashHelp::Report(TypeName(), e.what(), e);
    }
}

void CaptureRenderer::SetupTextures(int width, int height) {
    try {
        if (captureInput) {
            // Both the renderer and the camera may still point to the old texture, so it is
            // detached from each before it is released.
            if (ActiveInput() == captureInput.get()) SetRenderTexture(nullptr, nullptr);
            if (cameraComponent && cameraComponent->TargetTexture() == captureInput.get()) {
                cameraComponent->SetTargetTexture(nullptr);
            }
            captureInput->Release();
            captureInput.reset();
        }
        aaLevel = PlatformSamples();
        auto input = std::make_unique<engine::RenderTexture>(width, height, 32, engine::RenderTextureFormat::Default, aaLevel);
        input->Create();
        // Stored only after Create has returned. If building it throws, captureInput stays null
        // and ResetToSize then sets no target.
        captureInput = std::move(input);
        capturedFrame.reset();
        ReplaceCapturedFrame(captureInput->Width(), captureInput->Height());
    } catch (const std::exception& e) {
        CrashHelp::Report(TypeName(), e.what(), e);
    }
}

void CaptureRenderer::ResetToSize(int width, int height) {
    StoreSize(width, height);
    SetupTextures(width, height);
    // SetupTextures has detached the old texture, so the new one has to be set as the target
    // again.
    SetRenderTexture(captureInput.get(), nullptr);
}

void CaptureRenderer::SetHDResolution() { ResetToSize(HD_WIDTH, HD_HEIGHT); }

// Returns to the size given to Initialize, which ResetToSize leaves unchanged.
void CaptureRenderer::SetNormalResolution() { ResetToSize(defaultWidth, defaultHeight); }

void CaptureRenderer::TogglePreview(bool enabled) {
    if (cameraComponent) cameraComponent->SetEnabled(enabled);
    isCapturingEnabled = enabled;
}

// ---- routines --------------------------------------------------------------------------------

engine::Routine CaptureRenderer::ColdStart() {
    // One render makes the device build everything the first recorded frame needs.
    TogglePreview(true);
    // The camera is on for one frame before the explicit render, then goes off again.
    co_await engine::NextFrame{};
    if (cameraComponent) cameraComponent->Render();
    TogglePreview(false);
}

void CaptureRenderer::CaptureThumbnail(AspectRatio ratio, int width, int height, ThumbnailCallback callback) {
    // The page asks for the size of a grab: a side below 1 is taken as 1.
    width = std::max(1, width);
    height = std::max(1, height);
    // Both sides are at least 1 here, so the division is never by zero. With a free ratio, 400 by
    // 300 gives 1.33; with another one, the ratio sets the aspect whatever the size.
    const float aspect =
        ratio != AspectRatio::free ? GetAspectRatio(ratio) : static_cast<float>(width) / static_cast<float>(height);
    StartRoutine(GrabScreen(aspect, width, height, std::move(callback)));
}

engine::Routine CaptureRenderer::GrabScreen(float aspect, int width, int height, ThumbnailCallback callback) {
    // A temporary texture lets the thumbnail have its own size without rebuilding captureInput. It
    // must go back through ReleaseTemporary below.
    engine::RenderTexture* still =
        engine::RenderTexture::GetTemporary(width, height, 32, engine::RenderTextureFormat::ARGB32, aaLevel);
    SetRenderTexture(still, nullptr);
    TogglePreview(true);

    // The mirroring runs in both, so the camera stands where the preview camera stands.
    co_await engine::Frames(2);

    engine::Camera* camera = cameraComponent.Get();
    // The same camera serves the recordings, so its aspect is remembered and put back after the
    // grab.
    const float previousAspect = camera ? camera->Aspect() : 0.0f;
    if (camera) camera->SetAspect(aspect);
    StartCapturing();
    co_await engine::EndOfFrame{};

    // Read after the end of the frame, when the capture has had its chance to run. Without a frame
    // the picture is empty, which CompleteThumbnail treats as a failure.
    std::vector<std::uint8_t> png = capturedFrame ? capturedFrame->EncodeToPNG() : std::vector<std::uint8_t>{};
    StopCapturing();
    if (camera) camera->SetAspect(previousAspect);
    // The standing texture is put back one end of frame before the temporary one is released, so
    // that nothing still draws into it.
    SetRenderTexture(captureInput.get(), nullptr);
    co_await engine::EndOfFrame{};

    engine::RenderTexture::ReleaseTemporary(still);
    CompleteThumbnail(png, callback);
    TogglePreview(false);
}

void CaptureRenderer::CompleteThumbnail(const std::vector<std::uint8_t>& png, const ThumbnailCallback& callback) {
    std::shared_ptr<FileContainer> container;
    try {
        // Thrown to reach the same handler as a failed write, so each failure is reported alike
        // and ends in a null container.
        if (png.empty()) throw std::runtime_error("no picture was read back");
        if (cachePath.empty()) cachePath = ImageCacheFolder();
        // A new identifier per picture keeps thumbnails from overwriting one another; it also
        // becomes the container's name.
        const std::string id = engine::Guid::NewGuid().ToString('D');
        const std::filesystem::path file = cachePath / (id + ".png");
        WriteFile(file, png);
        container = std::make_shared<FileContainer>();
        container->SetName(id);
        container->SetFilePath(file.string());
    } catch (const std::exception& e) {
        // The caller still hears of the failure, so a frame grab is never left waiting.
        CrashHelp::Report(TypeName(), std::string("Unable to store the thumbnail: ") + e.what(), e);
        container.reset();
    }
    // Runs after success and failure alike; a null container means there is no picture. An empty
    // callback is allowed.
    if (callback) callback(std::move(container));
}

} // namespace qv
