#pragma once
// Ogg Vorbis decoding behind a C interface. A decoder is created with an instance id and three
// callbacks, then opened on a file or on bytes pushed by the caller; every callback carries the
// instance id first so that the caller can find its own object.
//
// Order of the callbacks: the parameter callback comes once, before InitializeFileDecoder (or
// InitializeStreamDecoder) returns true; sample callbacks come only during the generate calls,
// each with whole frames of interleaved floats and never more than MAX_SAMPLES_PER_CALLBACK
// floats. A handle is used by one thread at a time; the destroy calls free it.
#include <cstdint>

namespace native {

extern "C" {

typedef void (*VorbisLogCallback)(std::uint32_t instanceId, const char* message);
// count: floats (frames x channels).
typedef void (*VorbisSampleCallback)(std::uint32_t instanceId, const float* samples, std::int32_t count);
// lengthFrames: 0 when the input cannot tell (pushed bytes).
typedef void (*VorbisParameterCallback)(std::uint32_t instanceId, std::int32_t sampleRate, std::int32_t channels,
                                        std::int64_t lengthFrames);

// Null only when out of memory. bufferSize is kept for the pushed-bytes mode; the file mode
// decides its own step.
void* CreateDecoder(std::uint32_t instanceId, std::int32_t bufferSize, VorbisLogCallback logCallback,
                    VorbisSampleCallback sampleCallback, VorbisParameterCallback parameterCallback);

// 1 when the file was opened as an Ogg Vorbis stream. A decoder opens one input once.
std::int32_t InitializeFileDecoder(void* handle, const char* filePath);
// One step: decodes the next piece and hands it over. 1 at the end of the stream (also after a
// decoding error that ends it, or on a decoder that is not open).
std::int32_t GenerateFileSampleData(void* handle);
// Seeks to the frame; the file is opened when the decoder is not open yet. 1 on success.
std::int32_t SetFilePosition(void* handle, const char* filePath, std::int32_t positionFrames);
void DestroyFileDecoder(void* handle);

// Opens on the first bytes of a stream (they must hold its headers). 1 on success.
std::int32_t InitializeStreamDecoder(void* handle, const std::uint8_t* bytes, std::int32_t count);
// Appends the bytes and decodes everything they complete. 1 at the end: no bytes were given
// and nothing is left to decode, or the stream is broken.
std::int32_t GenerateStreamedSampleData(void* handle, const std::uint8_t* bytes, std::int32_t count);
void DestroyStreamDecoder(void* handle);

} // extern "C"

inline constexpr int MAX_SAMPLES_PER_CALLBACK = 2048;

} // namespace native
