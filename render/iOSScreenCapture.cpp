/*
 * Keeps the flags of a capture session without encoding anything: starting takes the texture and
 * sets isRunning, and stopping waits a few frames before it reports the encoder as finished.
 */
#include "render/iOSScreenCapture.h"

#include "engine/Log.h"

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
    TakeTextureID();
    isRunning = true;
    // The flag is static, so a finish reported for an earlier session would otherwise still stand.
    encoderFinished = false;
}

void iOSScreenCapture::EndCaptureFrame() {
    if (isRunning) readyForNewFrame = false;
}

void iOSScreenCapture::EncoderFinished() { encoderFinished = true; }

void iOSScreenCapture::DebugLogCallback(const std::string& message) { engine::Log::Info(message); }

engine::Routine iOSScreenCapture::StopCapturing(bool finalizeExport) {
    // Cleared before the wait, so frames that end during it leave readyForNewFrame alone.
    isRunning = false;
    co_await engine::Frames(REST_FRAMES);
    engine::Log::Info("Waiting for encoder to finish");
    encoderFinished = true;
    if (!finalizeExport) {
        DeleteVideoFile();
    }
}

} // namespace qv
