#pragma once
// Takes the finished frames of the capture renderer and feeds them, one by one, to a video
// encoder that writes the picture file (a silent MP4, or an animated GIF). Main thread only.
//
// Calling order: constructor; InitCapturer; SetRenderTexture (and AddEndFrameVideo);
// StartCapturing; per rendered frame BeginCaptureFrame before it renders and CaptureFrame then
// EndCaptureFrame after it, while ReadyForNewFrame; StopCapturing run to its end.
#include "render/PreviewRenderer.h"

#include "engine/Ref.h"
#include "engine/Routine.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace engine {
class PixelReadback;
class ReadbackPixels;
class RenderTexture;
class Texture2D;
} // namespace engine

namespace qv {

class ScreenCaptureBase {
public:
    static constexpr int REST_FRAMES = 3;
    // What films and animated images are encoded with: every platform takes the phone's rate.
    static constexpr int FILM_FRAME_RATE = 30;
    static constexpr int FILM_BIT_RATE = 600000;
    static constexpr int FILM_KEY_FRAME_INTERVAL = 10;
    static constexpr int GIF_FRAME_RATE = 20;
    static constexpr int GIF_BIT_RATE = 600000;
    static constexpr int GIF_KEY_FRAME_INTERVAL = 5;

    // tempVideo and tempAudio are file names in the persistent data folder; an old picture file
    // is deleted here. The sound file belongs to whoever wrote it (the mix-down) and is left
    // alone: no capture records the engine's live sound, so none takes a live recorder.
    ScreenCaptureBase(const std::string& tempVideo, const std::string& tempAudio);
    // Milliseconds of the current clock second (0-999).
    static int getTime();
    virtual ~ScreenCaptureBase();
    ScreenCaptureBase(const ScreenCaptureBase&) = delete;
    ScreenCaptureBase& operator=(const ScreenCaptureBase&) = delete;

    virtual void InitCapturer(int width, int height, int frameRate, int targetbitrate, int iframeInterval) = 0;
    virtual void StartCapturing() = 0;
    // Stops, lets REST_FRAMES frames pass and finishes the file; without finalizeExport (or
    // after a failure) the picture file is deleted.
    virtual engine::Routine StopCapturing(bool finalizeExport) = 0;
    virtual void BeginCaptureFrame() = 0;
    virtual void EndCaptureFrame() = 0;
    virtual void OnFrameCaptured(std::span<const std::uint8_t> pixelBuffer) = 0;

    // Reads the current frame of the render texture back and hands it to OnFrameCaptured: at once,
    // or, with a read-back depth above 1, to OnFrameKept up to that many frames later (the copy
    // lands while the next frames are drawn), followed by FrameHandedOver.
    void CaptureFrame();
    void SetReadbackDepth(int depth);
    bool IsPipelined() const { return readback != nullptr; }

    void AddEndFrameVideo(std::string path) { endFrameVideo = std::move(path); }
    // Frames come from the renderer's ActiveOutput, looked up through the handle on every use,
    // so a renderer destroyed mid-recording is never touched.
    void SetRenderTexture(engine::Ref<PreviewRenderer> renderer) { rt = renderer; }
    // The texture frames come from now; null without a live renderer or output.
    engine::RenderTexture* SourceTexture() const;
    const std::string& VideoFilePath() const { return videoFilePath; }
    const std::string& AudioFilePath() const { return audioFilePath; }
    const std::string& EndFrameVideo() const { return endFrameVideo; }
    bool ReadyForNewFrame() const { return readyForNewFrame; }
    bool IsRunning() const { return isRunning.load(); }
    // The encoder stopped taking frames: the recording has failed and its file is dropped.
    bool HasFailed() const { return failed; }
    int Width() const { return width; }
    int Height() const { return height; }
    int VideoFrameRate() const { return videoFrameRate; }

protected:
    // textureID from the source texture's native handle, 0 without one.
    void TakeTextureID();
    // The picture file of a recording that is not kept.
    void DeleteVideoFile();
    // A late frame, kept for as long as the capture wants it; by default it goes to OnFrameCaptured.
    virtual void OnFrameKept(std::unique_ptr<engine::ReadbackPixels> pixels);
    // A late frame has gone to OnFrameCaptured; the capture passes it on to its encoder.
    virtual void FrameHandedOver() {}
    // Hands over the frames still in flight, oldest first.
    void FlushReadback();

    std::unique_ptr<engine::Texture2D> captureTex;
    std::unique_ptr<engine::PixelReadback> readback;
    std::string videoFilePath;
    std::string audioFilePath;
    engine::Ref<PreviewRenderer> rt;
    int width = 0;
    int height = 0;
    int videoFrameRate = 0;
    std::uint32_t textureID = 0;
    std::string endFrameVideo;
    bool readyForNewFrame = true;
    // Read by the encoding threads of the captures that have one.
    std::atomic<bool> isRunning{false};
    bool failed = false;
};

} // namespace qv
