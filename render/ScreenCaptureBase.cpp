/*
 * Fetches rendered frames from the preview renderer's output and passes their pixels to the
 * derived capture's encoder. CaptureFrame has two paths: a direct read that delivers before it
 * returns, and a queued read-back whose frames come later through a callback. The derived class
 * must set width and height before the first frame, since both paths rely on them.
 */
#include "render/ScreenCaptureBase.h"

#include "render/PreviewRenderer.h"

#include "host/files/FilePaths.h"

#include "engine/Log.h"
#include "engine/PixelReadback.h"
#include "engine/ReadbackPixels.h"
#include "engine/Rect.h"
#include "engine/Texture.h"

#include <chrono>
#include <filesystem>
#include <system_error>

namespace qv {

ScreenCaptureBase::ScreenCaptureBase(const std::string& tempVideo, const std::string& tempAudio) {
    const std::filesystem::path folder = FilePaths::PersistentDataPath();
    videoFilePath = (folder / tempVideo).string();
    std::error_code ec;
    // The error code overload keeps a failing check from throwing; it then counts as no old file.
    if (std::filesystem::exists(videoFilePath, ec)) {
        engine::Log::Info("Delete previous video file");
        DeleteVideoFile();
    }
    audioFilePath = (folder / tempAudio).string();
}

ScreenCaptureBase::~ScreenCaptureBase() = default;

int ScreenCaptureBase::getTime() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    // The remainder drops whole seconds: 12345 ms gives 345.
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count() % 1000);
}

engine::RenderTexture* ScreenCaptureBase::SourceTexture() const {
    PreviewRenderer* renderer = rt.Get();
    return renderer ? renderer->ActiveOutput() : nullptr;
}

void ScreenCaptureBase::TakeTextureID() {
    engine::RenderTexture* texture = SourceTexture();
    textureID = texture ? static_cast<std::uint32_t>(texture->GetNativeTexturePtr()) : 0;
}

void ScreenCaptureBase::DeleteVideoFile() {
    std::error_code ec;
    std::filesystem::remove(videoFilePath, ec);
}

void ScreenCaptureBase::SetReadbackDepth(int depth) {
    // Frames in flight are delivered before their queue is replaced, so changing the depth
    // mid-film loses none. A depth of 1 or less returns to direct reading.
    if (readback) readback->Flush();
    readback = depth > 1 ? std::make_unique<engine::PixelReadback>(depth) : nullptr;
}

void ScreenCaptureBase::FlushReadback() {
    if (readback) readback->Flush();
}

// The pixels are freed when this returns; a capture that needs them longer overrides it and takes
// ownership.
void ScreenCaptureBase::OnFrameKept(std::unique_ptr<engine::ReadbackPixels> pixels) { OnFrameCaptured(pixels->Bytes()); }

void ScreenCaptureBase::CaptureFrame() {
    engine::RenderTexture* texture = SourceTexture();
    if (!texture) return;
    if (readback) {
        readback->RequestKept(*texture, [this](std::unique_ptr<engine::ReadbackPixels> rgba, int w, int h) {
            // A late frame of another size is logged and dropped without reaching the encoder or
            // FrameHandedOver.
            if (w != width || h != height) {
                engine::Log::Error("A captured frame of " + std::to_string(w) + "x" + std::to_string(h) + " does not fit the film");
                return;
            }
            OnFrameKept(std::move(rgba));
            FrameHandedOver();
        });
        return;
    }
    // ReadPixels reads from the active render texture, so the source has to be active first.
    if (engine::RenderTexture::Active() != texture) engine::RenderTexture::SetActive(texture);
    // Made at the first direct frame and reused, so its size stays that of this moment.
    if (!captureTex) {
        captureTex = std::make_unique<engine::Texture2D>(width, height, engine::TextureFormat::RGBA32, false);
    }
    captureTex->ReadPixels(
        engine::Rect(0.0f, 0.0f, static_cast<float>(captureTex->Width()), static_cast<float>(captureTex->Height())), 0, 0,
        false);
    OnFrameCaptured(captureTex->GetRawTextureData());
}

} // namespace qv
