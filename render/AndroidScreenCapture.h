#pragma once
// The working frame capture over the native encoder of "quorvanecapture" (H.264 in MP4, or an
// animated GIF by the file's extension). The encoder works on threads of its own; a frame hands
// its pixels over and returns as soon as the encoder has taken them. When the encoder takes no
// frame for ENCODER_TIMEOUT_SECONDS the capture stops and the recording fails.
#include "render/ScreenCaptureBase.h"

namespace qv {

class AndroidScreenCapture : public ScreenCaptureBase {
public:
    static constexpr double ENCODER_TIMEOUT_SECONDS = 10.0;

    AndroidScreenCapture(const std::string& tempVideo, const std::string& tempAudio);
    ~AndroidScreenCapture() override;

    void InitCapturer(int width, int height, int frameRate, int targetbitrate, int iframeInterval) override;
    void StartCapturing() override;
    engine::Routine StopCapturing(bool finalizeExport) override;
    void BeginCaptureFrame() override {}
    void EndCaptureFrame() override;
    void OnFrameCaptured(std::span<const std::uint8_t> pixelBuffer) override;

    bool EncoderFinished() const { return encoderFinished; }
    // For tests: how long EndCaptureFrame waits for the encoder.
    void SetEncoderTimeout(double seconds) { encoderTimeout = seconds; }

protected:
    // The native hand-over: 0 while the encoder cannot take the frame yet.
    virtual int EncodeFrames(int maxFrames);
    // The read-back's own bytes go to the encoder, which gives them back once it has encoded them.
    void OnFrameKept(std::unique_ptr<engine::ReadbackPixels> pixels) override;
    void FrameHandedOver() override { SubmitFrame(); }

private:
    // The frame given last goes to the encoder; waits (bounded) until the encoder has taken it.
    void SubmitFrame();
    void FinishEncoder();

    bool encoderFinished = false;
    bool encoderExists = false;
    double encoderTimeout = ENCODER_TIMEOUT_SECONDS;
};

} // namespace qv
