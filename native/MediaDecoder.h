#pragma once
// Decodes the best stream of one kind in a media file, frame by frame. The FFmpeg types are only
// named here: the capture library's .cpp files that use them include FFmpeg themselves.
#include <string>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVRational;

namespace native {

class MediaDecoder {
public:
    enum class Kind { Audio, Video };

    explicit MediaDecoder(Kind streamKind) : kind(streamKind) {}
    ~MediaDecoder();
    MediaDecoder(const MediaDecoder&) = delete;
    MediaDecoder& operator=(const MediaDecoder&) = delete;

    // Opens the file and the decoder of its stream; false with the reason in error.
    bool Open(const std::string& path, std::string& error);
    // 0 with the next frame in out, AVERROR_EOF at the end, another negative code when the
    // decoder fails. A packet that cannot be read ends the stream there.
    int Next(AVFrame* out);

    AVCodecContext* Codec() const { return codec; }
    AVRational TimeBase() const;

private:
    const Kind kind;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = nullptr;
    int stream = -1;
    bool ended = false;
};

} // namespace native
