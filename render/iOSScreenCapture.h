#pragma once
// The phone capture of the other system: the same protocol with no encoder behind it. Frames are
// not encoded; the first frame while running leaves ReadyForNewFrame cleared.
#include "render/ScreenCaptureBase.h"

#include <atomic>
#include <string>

namespace qv {

class iOSScreenCapture : public ScreenCaptureBase {
public:
    iOSScreenCapture(const std::string& tempVideo, const std::string& tempAudio);

    void InitCapturer(int width, int height, int frameRate, int targetbitrate, int iframeInterval) override;
    void StartCapturing() override;
    engine::Routine StopCapturing(bool finalizeExport) override;
    void BeginCaptureFrame() override {}
    void EndCaptureFrame() override;
    void OnFrameCaptured(std::span<const std::uint8_t>) override {}

    // Called by the native side when its encoder has finished.
    static void EncoderFinished();
    static bool IsEncoderFinished() { return encoderFinished.load(); }
    static void DebugLogCallback(const std::string& message);
    void CreateEncoderThread() {}

    int TargetBitrate() const { return targetBitrate; }
    int IframeInterval() const { return iframeInterval; }

private:
    static inline std::atomic<bool> encoderFinished{false};
    int targetBitrate = 0;
    int iframeInterval = 0;
};

} // namespace qv
