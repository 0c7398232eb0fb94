/*
 * Takes the native video encoder through one recording. InitCapturer creates and starts it,
 * StartCapturing attaches the texture, the frame callbacks pass pixels over, SubmitFrame pushes
 * them in, and StopCapturing closes the file. Failures do not throw: they set failed, which makes
 * StopCapturing delete the video. encoderExists records whether there is a native encoder to free,
 * so FinishEncoder can be called at any point.
 */
#include "render/AndroidScreenCapture.h"

#include "native/QuorvaneCapture.h"

#include "host/files/FilePaths.h"

#include "engine/Log.h"
#include "engine/ReadbackPixels.h"
#include "engine/Texture.h"

#include <chrono>

namespace qv {

namespace {

void FirstUse() {
    // The initialiser of a local static runs once per process, so only the first capture sets the
    // path.
    static const bool once = [] {
        native::SetDebugPath(FilePaths::PersistentDataPath().c_str());
        return true;
    }();
    (void)once;
}

} // namespace

AndroidScreenCapture::AndroidScreenCapture(const std::string& tempVideo, const std::string& tempAudio)
    : ScreenCaptureBase(tempVideo, tempAudio) {
    FirstUse();
}

AndroidScreenCapture::~AndroidScreenCapture() {
    // A capture dropped before its stop still frees the encoder, so the next one can start.
    if (encoderExists) FinishEncoder();
}

void AndroidScreenCapture::InitCapturer(int width_, int height_, int frameRate, int targetbitrate, int iframeInterval) {
    // An encoder left from an earlier call is closed before the new one is created.
    if (encoderExists) FinishEncoder();
    width = width_;
    height = height_;
    videoFrameRate = frameRate;
    failed = false;
    if (captureTex && (captureTex->Width() != width || captureTex->Height() != height)) captureTex.reset();
    const int rc = native::CreateEncoder(videoFilePath.c_str(), width, height, frameRate, targetbitrate, iframeInterval);
    // Zero or more means created. If only the start fails, the flag stays true, so the encoder is
    // still destroyed later.
    encoderExists = rc >= 0;
    if (encoderExists && native::StartEncoding() < 0) failed = true;
    if (!encoderExists) {
        engine::Log::Error("The encoder could not be created for " + videoFilePath + " (" + std::to_string(rc) + ")");
        failed = true;
    }
}

void AndroidScreenCapture::StartCapturing() {
    TakeTextureID();
    isRunning = true;
    encoderFinished = false;
    native::CreateCapturer(width, height, static_cast<std::int32_t>(textureID), videoFrameRate);
}

void AndroidScreenCapture::OnFrameCaptured(std::span<const std::uint8_t> pixelBuffer) {
    native::SetPixelBuffer(pixelBuffer.empty() ? nullptr : pixelBuffer.data(), static_cast<std::int32_t>(pixelBuffer.size()));
}

void AndroidScreenCapture::OnFrameKept(std::unique_ptr<engine::ReadbackPixels> pixels) {
    const std::span<const std::uint8_t> bytes = pixels->Bytes();
    // Ownership passes to the native side with release(); the callback deletes the object. The
    // bytes lie inside it and stay valid until then.
    native::LendPixelBuffer(
        bytes.data(), static_cast<std::int32_t>(bytes.size()),
        [](void* context) { delete static_cast<engine::ReadbackPixels*>(context); }, pixels.release());
}

void AndroidScreenCapture::EndCaptureFrame() {
    // A pipelined frame goes to the encoder when its read-back lands.
    if (IsPipelined()) return;
    SubmitFrame();
}

void AndroidScreenCapture::SubmitFrame() {
    if (!isRunning) return;
    readyForNewFrame = false;
    native::DrawFrame();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(encoderTimeout);
    // Zero means the encoder is still busy. The first try comes before the deadline is looked at,
    // so even a timeout of 0 tries once.
    while (EncodeFrames(1) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            engine::Log::Error("The encoder took no frame for " + std::to_string(encoderTimeout) +
                               " s; the recording fails.");
            failed = true;
            // Later frames now return at the top of SubmitFrame instead of each waiting out the
            // timeout again.
            isRunning = false;
            break;
        }
        engine::Log::Info("Waiting for encoder.");
    }
    readyForNewFrame = true;
}

int AndroidScreenCapture::EncodeFrames(int maxFrames) { return native::EncodeFrames(maxFrames); }

void AndroidScreenCapture::FinishEncoder() {
    encoderFinished = true;
    if (!encoderExists) return;
    native::DestroyCapturer();
    engine::Log::Info("Waiting for encoder to finish");
    engine::Log::Info("Sending poster video to encoder");
    // The file is only as good as the encoder's last word on it.
    const int rc = native::StopEncoding(endFrameVideo.c_str());
    if (rc < 0) {
        engine::Log::Error("The encoder could not finish " + videoFilePath + " (" + std::to_string(rc) + ")");
        failed = true;
    }
    // The encoder is freed whether or not the file could be finished.
    native::DestroyEncoder();
    encoderExists = false;
}

engine::Routine AndroidScreenCapture::StopCapturing(bool finalizeExport) {
    // Frames still being read back must land while isRunning is true; SubmitFrame would drop them
    // afterwards.
    FlushReadback();
    isRunning = false;
    co_await engine::Frames(REST_FRAMES);
    FinishEncoder();
    // FinishEncoder may set failed, so it is read only after that call.
    if (!finalizeExport || failed) {
        DeleteVideoFile();
    }
}

} // namespace qv
