/*
 * Opens a media file, picks one stream and turns its packets into frames through FFmpeg's send and
 * receive calls. Next needs a successful Open, and so does TimeBase. A failed Open leaves what it
 * had made in the members, and the destructor releases it.
 */
#include "native/MediaDecoder.h"

#include "native/AvError.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace native {

MediaDecoder::~MediaDecoder() {
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    av_packet_free(&packet);
}

bool MediaDecoder::Open(const std::string& path, std::string& error) {
    const std::string what = kind == Kind::Audio ? "audio" : "video";
    if (int rc = avformat_open_input(&format, path.c_str(), nullptr, nullptr); rc < 0) {
        error = "cannot open " + path + ": " + AvError(rc);
        return false;
    }
    if (int rc = avformat_find_stream_info(format, nullptr); rc < 0) {
        error = "cannot read " + path + ": " + AvError(rc);
        return false;
    }
    const AVCodec* decoder = nullptr;
    stream = av_find_best_stream(format, kind == Kind::Audio ? AVMEDIA_TYPE_AUDIO : AVMEDIA_TYPE_VIDEO, -1, -1,
                                 &decoder, 0);
    if (stream < 0 || !decoder) {
        error = "no " + what + " in " + path;
        return false;
    }
    codec = avcodec_alloc_context3(decoder);
    packet = av_packet_alloc();
    if (!codec || !packet || avcodec_parameters_to_context(codec, format->streams[stream]->codecpar) < 0 ||
        avcodec_open2(codec, decoder, nullptr) < 0) {
        error = "cannot decode the " + what + " of " + path;
        return false;
    }
    return true;
}

AVRational MediaDecoder::TimeBase() const { return format->streams[stream]->time_base; }

int MediaDecoder::Next(AVFrame* out) {
    for (;;) {
        const int rc = avcodec_receive_frame(codec, out);
        // Frames are taken out before anything is sent, so a packet that yields several frames is
        // emptied over several calls. Only EAGAIN, the decoder asking for input, leads on to
        // reading the file.
        if (rc != AVERROR(EAGAIN)) return rc;
        if (ended) return AVERROR_EOF;
        if (av_read_frame(format, packet) < 0) {
            // The null packet makes the decoder give up the frames it still holds, for example
            // those delayed by reordering. The loop goes on to collect them before it reports the
            // end.
            ended = true;
            avcodec_send_packet(codec, nullptr);
            continue;
        }
        // A broken packet loses its own frames only.
        if (packet->stream_index == stream) avcodec_send_packet(codec, packet);
        av_packet_unref(packet);
    }
}

} // namespace native
