#pragma once
// The desktop captures' shared protocol: no encoder, only a worker thread that waits for the
// recording to stop and then reports the encoder finished. The stop routine waits for that
// report frame by frame and joins the worker.
#include "render/ScreenCaptureBase.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace qv {

class ThreadedScreenCapture : public ScreenCaptureBase {
public:
    // Frames the stop routine waits for the worker before it gives up on it (logged).
    static constexpr int STOP_WAIT_FRAMES = 600;

    // What differs between the two desktops; the worker reads only finishMessage, fixed before it starts.
    struct Flavour {
        bool takesTextureHandle = true;
        std::string startMessage;
        std::string finishMessage;
    };

    ThreadedScreenCapture(const std::string& tempVideo, const std::string& tempAudio, Flavour flavour);
    ~ThreadedScreenCapture() override;

    void InitCapturer(int width, int height, int frameRate, int targetbitrate, int iframeInterval) override;
    void StartCapturing() override;
    engine::Routine StopCapturing(bool finalizeExport) override;
    void BeginCaptureFrame() override {}
    void EndCaptureFrame() override;
    void OnFrameCaptured(std::span<const std::uint8_t>) override {}

    bool EncoderFinished() const { return encoderFinished.load(); }
    static void DebugLogCallback(const std::string& message);

private:
    void Encode();
    void Join();

    const Flavour flavour;
    std::atomic<bool> encoderFinished{false};
    std::mutex mutex;
    std::condition_variable stopped;
    std::thread encodeThread;
};

} // namespace qv
