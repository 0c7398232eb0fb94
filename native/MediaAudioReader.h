#pragma once
// Decodes the audio stream of any file FFmpeg reads and resamples it to a chosen rate, channel
// count and sample format (libswresample).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace native {

class MediaAudioReader {
public:
    enum class Format { Int16Interleaved, FloatPlanar };

    // planes: one per channel for planar formats, one for interleaved; frames per channel.
    using Sink = std::function<bool(const std::uint8_t* const* planes, int frames)>;

    MediaAudioReader();
    ~MediaAudioReader();
    MediaAudioReader(const MediaAudioReader&) = delete;
    MediaAudioReader& operator=(const MediaAudioReader&) = delete;

    bool Open(const std::string& path, int rate, int channels, Format format, std::string& error);
    // Every frame of the stream, in order, then the resampler's tail. False on a decoding error
    // or when the sink says stop (error is empty then).
    bool ReadAll(const Sink& sink, std::string& error);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

} // namespace native
