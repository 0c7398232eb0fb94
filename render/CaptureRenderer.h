#pragma once
// The off-screen camera that films what the preview camera films, at the export size: films and
// animated images are recorded through it and every thumbnail is taken with it. It follows the
// camera of "PreviewCamera" after all movement of each frame, and is switched off except while it
// records or takes a thumbnail.
#include "render/PreviewRenderer.h"

#include "engine/Color.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

namespace qv {

class CaptureRenderer : public PreviewRenderer {
public:
    static constexpr const char* PREVIEW_CAMERA = "PreviewCamera";
    static constexpr const char* CACHE_FOLDER = "ImageCache";
    static constexpr int HD_WIDTH = 1280;
    static constexpr int HD_HEIGHT = 720;

    CaptureRenderer();
    ~CaptureRenderer() override;

    static CaptureRenderer* Instance() { return instance; }
    // "ImageCache" under the temporary cache folder, where thumbnails are written; set at start.
    static const std::filesystem::path& CachePath() { return cachePath; }

    bool GrabOutput() const override { return grabCaptureOutput; }
    void SetGrabOutput(bool grab) override { grabCaptureOutput = grab; }
    void Initialize(int width, int height) override;
    void SetupTextures(int width, int height) override;
    void TogglePreview(bool enabled) override;
    // Renders one still of width x height and hands it over as a PNG file in the cache folder,
    // or null when the file could not be written.
    void CaptureThumbnail(AspectRatio ratio, int width, int height, ThumbnailCallback callback) override;
    void StartCapturing() override { SetGrabOutput(true); }
    void StopCapturing() override { SetGrabOutput(false); }

    void SetHDResolution();
    void SetNormalResolution();

    bool IsCapturingEnabled() const { return isCapturingEnabled; }
    int AALevel() const { return aaLevel; }
    int DefaultWidth() const { return defaultWidth; }
    int DefaultHeight() const { return defaultHeight; }
    bool EmulatesPreviewCamera() const { return emulatePreviewCamera; }
    engine::Camera* ParentCamera() const { return parentCamera.Get(); }

    void Start() override;
    void LateUpdate() override;
    void OnDestroy() override;

protected:
    const char* TypeName() const override { return "CaptureRenderer"; }
    bool IsRendering() const override;

private:
    engine::Routine ColdStart();
    engine::Routine GrabScreen(float aspect, int width, int height, ThumbnailCallback callback);
    void CompleteThumbnail(const std::vector<std::uint8_t>& png, const ThumbnailCallback& callback);
    void MirrorPreviewCamera();
    void ResetToSize(int width, int height);

    static inline CaptureRenderer* instance = nullptr;
    static inline std::filesystem::path cachePath;

    bool isCapturingEnabled = false;
    float currentFOV = 0.0f;
    engine::Color currentBGcolor{};
    float currentNearClip = 0.0f;
    float currentFarClip = 0.0f;
    std::unique_ptr<engine::RenderTexture> captureInput;
    bool grabCaptureOutput = false;
    bool emulatePreviewCamera = false;
    int aaLevel = 1;
    engine::Ref<engine::Transform> parentTransform;
    engine::Ref<engine::Camera> parentCamera;
    int defaultWidth = 0;
    int defaultHeight = 0;
};

} // namespace qv
