#pragma once
// "quorvanecapture": the frame encoder, the muxer and the audio converter behind a C interface.
// Texts are zero-terminated UTF-8, booleans and integers 32-bit values.
//
// Encoder: one at a time. CreateEncoder picks the format by the path's extension (".gif" an
// animated image looping forever, anything else H.264 in MP4); StartEncoding starts its worker
// thread. Per frame the caller hands the frame over (SetPixelBuffer with bytes, or nothing so
// that DrawFrame reads the capturer's texture), DrawFrame takes it, EncodeFrames(1) queues it:
// 0 while the worker is still busy with earlier frames (ask again), non-zero once the frame is
// taken. StopEncoding encodes what is queued, appends the end-frame video and finishes the file;
// DestroyEncoder frees everything, after which a new encoder can be created.
//
// Frames are width x height RGBA bytes, rows bottom first (they are flipped on the way in).
// Results: 0 or more for success, negative for failure (the reason goes to the log).
#include <cstdint>

namespace native {

extern "C" {

typedef void (*CaptureLogCallback)(const char* message);

void SetDebugPath(const char* path);
void SetLogCallback(CaptureLogCallback callback);

std::int32_t CreateEncoder(const char* videoPath, std::int32_t width, std::int32_t height, std::int32_t frameRate,
                           std::int32_t bitRate, std::int32_t keyFrameInterval);
std::int32_t StartEncoding();
std::int32_t CreateCapturer(std::int32_t width, std::int32_t height, std::int32_t textureHandle, std::int32_t frameRate);
// The bytes are copied before the call returns; null drops a buffer given earlier.
void SetPixelBuffer(const std::uint8_t* pixels, std::int32_t count);
typedef void (*PixelReleaseCallback)(void* context);
// Like SetPixelBuffer, but the bytes are read where they are, with no copy: they must stay as they
// are until release(context) runs (on the encoder's thread or the caller's), once the frame is
// encoded, dropped or refused. Release is always called, exactly once, and must not call back
// into this library.
void LendPixelBuffer(const std::uint8_t* pixels, std::int32_t count, PixelReleaseCallback release, void* context);
void DrawFrame();
std::int32_t EncodeFrames(std::int32_t maxFrames);
std::int32_t DestroyCapturer();
std::int32_t StopEncoding(const char* endFrameVideoPath);
std::int32_t DestroyEncoder();
std::int64_t GetHighresTime();

// Muxer: one at a time. Video inputs are copied, the base one decides the film's length; audio
// inputs (anything FFmpeg reads) are encoded to AAC and end with the base video at the latest.
// A video input given segments (encoded alike, each starting on a key frame) plays them one after
// the other, copied as they are.
std::int32_t CreateMuxer();
std::int32_t AddMuxVideoInput(const char* path, std::int32_t index, std::int32_t isBase);
// The next segment of the video input of index, added before.
std::int32_t AddMuxVideoSegment(const char* path, std::int32_t index);
std::int32_t AddMuxAudioInput(const char* path, std::int32_t index, std::int32_t isBase);
// Blocks until the output is written.
std::int32_t StartMuxing(const char* outputPath);
// Encodes the sound of an audio input ahead of its mux, on any thread (blocks until done), up to
// shortly before the film's expected length in seconds; the next mux of the unchanged file goes
// on from there.
std::int32_t PrepareMuxAudio(const char* path, double seconds);
std::int32_t DestroyMuxer();

// Any audio FFmpeg reads into a 44100 Hz 16-bit PCM WAV behind the 44-byte header, one channel
// when mono is set, else two.
std::int32_t ConvertAudioToWav(const char* inputPath, const char* outputPath, std::int32_t mono);

} // extern "C"

} // namespace native
