/*
 * Keeps one encoder and one muxer in a process-wide CaptureState and drives them through plain C
 * calls that answer with codes. A frame moves through two flags: giving pixels sets pixelsGiven,
 * DrawFrame turns that, or a texture read, into frameDrawn, and EncodeFrames clears it once the
 * encoder has taken the frame. While frameDrawn is set, no new pixels are accepted. Encoder calls
 * share one mutex and muxer calls another, so a long mux does not stop frames.
 */
#include "native/QuorvaneCapture.h"

#include "native/CaptureLog.h"
#include "native/GifEncoder.h"
#include "native/MediaMuxer.h"
#include "native/TextureReadback.h"
#include "native/VideoEncoder.h"
#include "native/WavConverter.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

namespace native {

namespace {

// How long one EncodeFrames call waits for a free slot before it answers 0.
constexpr std::chrono::milliseconds ENCODE_WAIT{100};

// Everything down to frameDrawn is guarded by mutex, and the muxer by muxMutex; no function takes
// both.
struct CaptureState {
    std::mutex mutex;
    std::unique_ptr<FrameEncoder> encoder;
    bool capturing = false;
    std::uint32_t texture = 0;
    int width = 0;
    int height = 0;
    // The pending slot holds bytes given since the last DrawFrame.
    bool pixelsGiven = false;
    // DrawFrame took a frame that EncodeFrames has not queued yet.
    bool frameDrawn = false;
    // The muxer runs on its own worker; it has a lock of its own so that it never holds up frames.
    std::mutex muxMutex;
    std::unique_ptr<MediaMuxer> muxer;
};

CaptureState& State() {
    static CaptureState state;
    return state;
}

std::string Text(const char* text) { return text ? std::string(text) : std::string(); }

bool IsGif(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    // Upper and lower case both match, so clip.GIF is an image; the lambda takes unsigned char
    // because tolower is undefined for negative values other than EOF.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".gif";
}

// At 8192 x 8192 an RGBA frame takes 268435456 bytes, which still fits the 32-bit count of
// SetPixelBuffer.
constexpr int MAX_SIDE = 8192;

} // namespace

extern "C" {

void SetDebugPath(const char* path) { CaptureLog::SetDebugPath(Text(path)); }

void SetLogCallback(CaptureLogCallback callback) { CaptureLog::SetCallback(callback); }

std::int32_t CreateEncoder(const char* videoPath, std::int32_t width, std::int32_t height, std::int32_t frameRate,
                           std::int32_t bitRate, std::int32_t keyFrameInterval) {
    CaptureLog::RouteFfmpeg();
    CaptureState& s = State();
    std::lock_guard lock(s.mutex);
    const std::string path = Text(videoPath);
    // A stopped encoder counts too: DestroyEncoder has to come first.
    if (s.encoder) {
        CaptureLog::Write("CreateEncoder: an encoder exists already");
        return -1;
    }
    if (path.empty() || width < 2 || height < 2 || width > MAX_SIDE || height > MAX_SIDE || frameRate < 1) {
        CaptureLog::Write("CreateEncoder: refused " + path + " at " + std::to_string(width) + "x" +
                          std::to_string(height) + ", " + std::to_string(frameRate) + " fps");
        return -2;
    }
    std::unique_ptr<FrameEncoder> encoder;
    if (IsGif(path)) {
        encoder = std::make_unique<GifEncoder>(path, width, height, frameRate);
    } else {
        encoder = std::make_unique<VideoEncoder>(path, width, height, frameRate, bitRate, keyFrameInterval);
    }
    std::string error;
    if (!encoder->Open(error)) {
        CaptureLog::Write("CreateEncoder: " + error);
        // The encoder goes before its file is removed, and the error_code form keeps a failed
        // removal from throwing through the C interface.
        encoder.reset();
        std::error_code ec;
        std::filesystem::remove(path, ec);
        return -3;
    }
    s.encoder = std::move(encoder);
    s.pixelsGiven = s.frameDrawn = false;
    return 0;
}

std::int32_t StartEncoding() {
    CaptureState& s = State();
    std::lock_guard lock(s.mutex);
    if (!s.encoder) return -1;
    return s.encoder->Start() ? 0 : -1;
}

std::int32_t CreateCapturer(std::int32_t width, std::int32_t height, std::int32_t textureHandle, std::int32_t) {
    CaptureState& s = State();
    std::lock_guard lock(s.mutex);
    // Recorded even without an encoder, although the answer is then -1, so an encoder created
    // later can use this capturer.
    s.capturing = true;
    s.texture = static_cast<std::uint32_t>(textureHandle);
    s.width = width;
    s.height = height;
    return s.encoder ? 0 : -1;
}

} // extern "C"

namespace {

// Whether a frame of count bytes can be given now; null pixels drop what was given.
bool TakesPixels(CaptureState& s, const std::uint8_t* pixels, std::int32_t count, const char* entry) {
    if (!pixels) {
        s.pixelsGiven = false;
        // A frame already drawn stays: it occupies the pending slot until EncodeFrames queues it.
        if (s.encoder && !s.frameDrawn) s.encoder->ReturnPending();
        return false;
    }
    if (!s.encoder || s.frameDrawn) return false;
    // The size must match exactly: 640 x 480 takes 1228800 bytes.
    if (count < 0 || static_cast<std::size_t>(count) != s.encoder->FrameBytes()) {
        CaptureLog::Write(std::string(entry) + ": " + std::to_string(count) + " bytes for a frame of " +
                          std::to_string(s.encoder->FrameBytes()));
        return false;
    }
    return true;
}

} // namespace

extern "C" {

void SetPixelBuffer(const std::uint8_t* pixels, std::int32_t count) {
    CaptureState& s = State();
    std::lock_guard lock(s.mutex);
    if (!TakesPixels(s, pixels, count, "SetPixelBuffer")) return;
    // A second call before DrawFrame replaces the first one's bytes, so only the latest become a
    // frame.
    std::memcpy(s.encoder->PendingSlot(), pixels, static_cast<std::size_t>(count));
    s.pixelsGiven = true;
}

void LendPixelBuffer(const std::uint8_t* pixels, std::int32_t count, PixelReleaseCallback release, void* context) {
    CaptureState& s = State();
    std::unique_lock lock(s.mutex);
    if (!TakesPixels(s, pixels, count, "LendPixelBuffer")) {
        // The lock is let go first, so a slow release does not hold up the other calls.
        lock.unlock();
        if (release) release(context);
        return;
    }
    s.encoder->LendPending(pixels, release, context);
    s.pixelsGiven = true;
}

void DrawFrame() {
    CaptureState& s = State();
    std::lock_guard lock(s.mutex);
    if (!s.encoder || !s.capturing || s.frameDrawn) return;
    if (!s.pixelsGiven) {
        // Nothing handed over: the frame comes from the capturer's texture.
        if (s.width != s.encoder->Width() || s.height != s.encoder->Height() ||
            !TextureReadback::Read(s.texture, s.width, s.height, s.encoder->PendingSlot(), s.encoder->FrameBytes())) {
            // frameDrawn stays false, so the next EncodeFrames answers 1 and the caller moves on
            // without this frame.
            CaptureLog::Write("DrawFrame: no pixels and the texture could not be read; frame dropped");
            return;
        }
    }
    s.pixelsGiven = false;
    s.frameDrawn = true;
}

std::int32_t EncodeFrames(std::int32_t) {
    CaptureState& s = State();
    std::lock_guard lock(s.mutex);
    if (!s.encoder) return -1;
    if (!s.frameDrawn) return 1;
    // On 0 the frame stays drawn and the next call offers it again. The mutex is held while
    // waiting, so other encoder calls can be delayed by about 100 ms.
    if (!s.encoder->Submit(ENCODE_WAIT)) return 0;
    s.frameDrawn = false;
    return 1;
}

std::int32_t DestroyCapturer() {
    CaptureState& s = State();
    std::lock_guard lock(s.mutex);
    s.capturing = false;
    s.texture = 0;
    // This also drops a frame that was drawn but not queued, so EncodeFrames must have taken the
    // last frame before.
    if (s.encoder) s.encoder->ReturnPending();
    s.pixelsGiven = s.frameDrawn = false;
    return 0;
}

std::int32_t StopEncoding(const char* endFrameVideoPath) {
    CaptureState& s = State();
    std::lock_guard lock(s.mutex);
    if (!s.encoder) return -1;
    // StartEncoding may have been left out; the encoder then gets its Start here, before Stop.
    if (!s.encoder->IsStarted()) s.encoder->Start();
    const bool ok = s.encoder->Stop(Text(endFrameVideoPath));
    CaptureLog::Write("encoder finished: " + std::to_string(s.encoder->FramesEncoded()) + " frames");
    // An answer of 0 means a finished file without encoded frames, not a failure.
    return ok ? s.encoder->FramesEncoded() : -1;
}

std::int32_t DestroyEncoder() {
    CaptureState& s = State();
    std::unique_ptr<FrameEncoder> encoder;
    {
        std::lock_guard lock(s.mutex);
        // Moved out under the lock but destroyed on return, after the lock is gone, so tearing it
        // down does not block other calls.
        encoder = std::move(s.encoder);
        s.pixelsGiven = s.frameDrawn = false;
    }
    return encoder ? 0 : -1;
}

std::int64_t GetHighresTime() {
    // A steady clock with an arbitrary starting point: only differences between two readings mean
    // something.
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::int32_t CreateMuxer() {
    CaptureLog::RouteFfmpeg();
    CaptureState& s = State();
    std::lock_guard lock(s.muxMutex);
    // Unlike CreateEncoder this does not refuse: an earlier muxer is replaced, together with its
    // inputs.
    s.muxer = std::make_unique<MediaMuxer>();
    return 0;
}

std::int32_t AddMuxVideoInput(const char* path, std::int32_t index, std::int32_t isBase) {
    CaptureState& s = State();
    std::lock_guard lock(s.muxMutex);
    if (!s.muxer) return -1;
    // Here and in the two calls below, -1 means no muxer and -2 an input the muxer refused.
    return s.muxer->AddVideoInput(Text(path), index, isBase != 0) ? 0 : -2;
}

std::int32_t AddMuxVideoSegment(const char* path, std::int32_t index) {
    CaptureState& s = State();
    std::lock_guard lock(s.muxMutex);
    if (!s.muxer) return -1;
    return s.muxer->AddVideoSegment(Text(path), index) ? 0 : -2;
}

std::int32_t AddMuxAudioInput(const char* path, std::int32_t index, std::int32_t isBase) {
    CaptureState& s = State();
    std::lock_guard lock(s.muxMutex);
    if (!s.muxer) return -1;
    return s.muxer->AddAudioInput(Text(path), index, isBase != 0) ? 0 : -2;
}

std::int32_t StartMuxing(const char* outputPath) {
    CaptureState& s = State();
    std::lock_guard lock(s.muxMutex);
    if (!s.muxer) return -1;
    std::string error;
    // The lock is held for the whole mux, so DestroyMuxer waits for it to end.
    if (!s.muxer->Mux(Text(outputPath), error)) {
        CaptureLog::Write("StartMuxing: " + error);
        return -2;
    }
    return 0;
}

std::int32_t PrepareMuxAudio(const char* path, double seconds) {
    CaptureLog::RouteFfmpeg();
    std::string error;
    // Needs no muxer and takes neither lock, so a running mux does not make it wait.
    if (!MediaMuxer::PrepareAudio(Text(path), seconds, error)) {
        CaptureLog::Write("PrepareMuxAudio: " + error);
        return -2;
    }
    return 0;
}

std::int32_t DestroyMuxer() {
    CaptureState& s = State();
    std::lock_guard lock(s.muxMutex);
    const bool had = s.muxer != nullptr;
    s.muxer.reset();
    return had ? 0 : -1;
}

std::int32_t ConvertAudioToWav(const char* inputPath, const char* outputPath, std::int32_t mono) {
    CaptureLog::RouteFfmpeg();
    std::string error;
    const int rc = WavConverter::Convert(Text(inputPath), Text(outputPath), mono != 0, error);
    if (rc < 0) CaptureLog::Write("ConvertAudioToWav: " + error);
    return rc;
}

} // extern "C"

} // namespace native
