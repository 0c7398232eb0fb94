#include "render/iOSScreenCapture.h"

#include "engine/Log.h"
#include "engine/Texture.h"

#include <filesystem>
#include <system_error>

namespace qv {

iOSScreenCapture::iOSScreenCapture(const std::string& tempVideo, const std::string& tempAudio)
    : ScreenCaptureBase(tempVideo, tempAudio) {}

void iOSScreenCapture::InitCapturer(int width_, int height_, int frameRate, int targetbitrate, int iframeInterval_) {
    width = width_;
    height = height_;
    videoFrameRate = frameRate;
    targetBitrate = targetbitrate;
    iframeInterval = iframeInterval_;
}

void iOSScreenCapture::StartCapturing() {
    engine::RenderTexture* texture = SourceTexture();
    textureID = texture ? static_cast<std::uint32_t>(texture->GetNativeTexturePtr()) : 0;
    isRunning = true;
    encoderFinished = false;
}

void iOSScreenCapture::EndCaptureFrame() {
    if (isRunning) readyForNewFrame = false;
}

void iOSScreenCapture::EncoderFinished() { encoderFinished = true; }

void iOSScreenCapture::DebugLogCallback(const std::string& message) { engine::Log::Info(message); }

engine::Routine iOSScreenCapture::StopCapturing(bool finalizeExport) {
    isRunning = false;
    co_await engine::Frames(REST_FRAMES);
    engine::Log::Info("Waiting for encoder to finish");
    encoderFinished = true;
    if (!finalizeExport) {
        std::error_code ec;
        std::filesystem::remove(videoFilePath, ec);
    }
}

} // namespace qv
