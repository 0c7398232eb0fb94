#include "native/MediaAudioReader.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include <vector>

namespace native {

namespace {

std::string AvError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

} // namespace

struct MediaAudioReader::Impl {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwrContext* swr = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int stream = -1;
    int rate = 44100;
    int channels = 2;
    AVSampleFormat sampleFormat = AV_SAMPLE_FMT_S16;
    std::vector<std::uint8_t*> planes;
    int capacity = 0;

    ~Impl() {
        if (!planes.empty() && planes[0]) av_freep(&planes[0]);
        swr_free(&swr);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }

    bool Reserve(int frames) {
        if (frames <= capacity) return true;
        if (!planes.empty() && planes[0]) av_freep(&planes[0]);
        planes.assign(static_cast<std::size_t>(channels), nullptr);
        int lineSize = 0;
        if (av_samples_alloc(planes.data(), &lineSize, channels, frames, sampleFormat, 0) < 0) {
            capacity = 0;
            return false;
        }
        capacity = frames;
        return true;
    }

    // Converts (frame null: drains) and hands the result on.
    bool Convert(const AVFrame* in, const Sink& sink, bool& stopped) {
        const int inFrames = in ? in->nb_samples : 0;
        const int room = swr_get_out_samples(swr, inFrames) + 32;
        if (room <= 0) return true;
        if (!Reserve(room)) return false;
        const int made = swr_convert(swr, planes.data(), room, in ? const_cast<const std::uint8_t**>(in->extended_data) : nullptr,
                                     inFrames);
        if (made < 0) return false;
        if (made > 0 && !sink(planes.data(), made)) stopped = true;
        return true;
    }
};

MediaAudioReader::MediaAudioReader() : impl(std::make_unique<Impl>()) {}

MediaAudioReader::~MediaAudioReader() = default;

bool MediaAudioReader::Open(const std::string& path, int rate, int channels, Format format, std::string& error) {
    Impl& m = *impl;
    m.rate = rate;
    m.channels = channels;
    m.sampleFormat = format == Format::FloatPlanar ? AV_SAMPLE_FMT_FLTP : AV_SAMPLE_FMT_S16;
    if (int rc = avformat_open_input(&m.format, path.c_str(), nullptr, nullptr); rc < 0) {
        error = "cannot open " + path + ": " + AvError(rc);
        return false;
    }
    if (int rc = avformat_find_stream_info(m.format, nullptr); rc < 0) {
        error = "cannot read " + path + ": " + AvError(rc);
        return false;
    }
    const AVCodec* decoder = nullptr;
    m.stream = av_find_best_stream(m.format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (m.stream < 0 || !decoder) {
        error = "no audio in " + path;
        return false;
    }
    m.codec = avcodec_alloc_context3(decoder);
    m.packet = av_packet_alloc();
    m.frame = av_frame_alloc();
    if (!m.codec || !m.packet || !m.frame ||
        avcodec_parameters_to_context(m.codec, m.format->streams[m.stream]->codecpar) < 0 ||
        avcodec_open2(m.codec, decoder, nullptr) < 0) {
        error = "cannot decode the audio of " + path;
        return false;
    }
    if (m.codec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
        const int count = m.codec->ch_layout.nb_channels;
        av_channel_layout_uninit(&m.codec->ch_layout);
        av_channel_layout_default(&m.codec->ch_layout, count > 0 ? count : 1);
    }
    AVChannelLayout outLayout{};
    av_channel_layout_default(&outLayout, channels);
    const int rc = swr_alloc_set_opts2(&m.swr, &outLayout, m.sampleFormat, rate, &m.codec->ch_layout,
                                       m.codec->sample_fmt, m.codec->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&outLayout);
    if (rc < 0 || swr_init(m.swr) < 0) {
        error = "cannot resample the audio of " + path;
        return false;
    }
    return true;
}

bool MediaAudioReader::ReadAll(const Sink& sink, std::string& error) {
    Impl& m = *impl;
    bool stopped = false;
    bool ended = false;
    while (!stopped) {
        int rc = avcodec_receive_frame(m.codec, m.frame);
        if (rc == 0) {
            const bool ok = m.Convert(m.frame, sink, stopped);
            av_frame_unref(m.frame);
            if (!ok) {
                error = "audio conversion failed";
                return false;
            }
            continue;
        }
        if (rc == AVERROR_EOF) break;
        if (rc != AVERROR(EAGAIN)) {
            error = "audio decoding failed: " + AvError(rc);
            return false;
        }
        rc = av_read_frame(m.format, m.packet);
        if (rc < 0) {
            if (ended) break;
            ended = true;
            avcodec_send_packet(m.codec, nullptr);
            continue;
        }
        if (m.packet->stream_index == m.stream) {
            // A broken packet loses its own samples only.
            avcodec_send_packet(m.codec, m.packet);
        }
        av_packet_unref(m.packet);
    }
    if (stopped) return false;
    // The resampler's tail.
    for (int i = 0; i < 64 && swr_get_delay(m.swr, m.rate) > 0 && !stopped; ++i) {
        if (!m.Convert(nullptr, sink, stopped)) {
            error = "audio conversion failed";
            return false;
        }
    }
    return !stopped;
}

} // namespace native
