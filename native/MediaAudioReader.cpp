/*
 * Pulls decoded frames from a MediaDecoder, runs each through one libswresample context and hands
 * the result to a callback. Impl keeps the decoder, the resampler, a reused input frame and an
 * output buffer that grows on demand. Open must have succeeded before ReadAll, which needs the
 * frame and resampler it sets up. A stop asked for by the callback travels separately from a
 * conversion failure.
 */
#include "native/MediaAudioReader.h"

#include "native/AvError.h"
#include "native/MediaDecoder.h"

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

struct MediaAudioReader::Impl {
    MediaDecoder decoder{MediaDecoder::Kind::Audio};
    SwrContext* swr = nullptr;
    AVFrame* frame = nullptr;
    int rate = 44100;
    int channels = 2;
    AVSampleFormat sampleFormat = AV_SAMPLE_FMT_S16;
    std::vector<std::uint8_t*> planes;
    int capacity = 0;

    ~Impl() {
        // av_samples_alloc makes one block and points the other planes into it, so freeing the
        // first plane frees them all.
        if (!planes.empty() && planes[0]) av_freep(&planes[0]);
        swr_free(&swr);
        av_frame_free(&frame);
    }

    // Makes room for at least this many frames per channel. Old samples are not kept when the
    // buffer grows, since each conversion overwrites them. A failed allocation sets capacity to 0,
    // so a later call tries again.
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
        // The resampler may give out samples held back from earlier input, so the room is asked of
        // it and not worked out from inFrames alone.
        const int room = swr_get_out_samples(swr, inFrames) + 32;
        if (room <= 0) return true;
        if (!Reserve(room)) return false;
        // extended_data also reaches the planes of planar audio with more than eight channels,
        // which data cannot hold.
        const int made = swr_convert(swr, planes.data(), room, in ? const_cast<const std::uint8_t**>(in->extended_data) : nullptr,
                                     inFrames);
        if (made < 0) return false;
        // The sink is called only with at least one frame, and its planes are overwritten by a
        // later conversion. Its refusal sets stopped while Convert still returns true.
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
    if (!m.decoder.Open(path, error)) return false;
    m.frame = av_frame_alloc();
    if (!m.frame) {
        error = "cannot decode the audio of " + path;
        return false;
    }
    AVCodecContext* codec = m.decoder.Codec();
    // A stream may give a channel count without saying which speakers they are. The resampler
    // needs a real layout, so 2 unspecified channels become stereo, and a missing count becomes
    // mono.
    if (codec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
        const int count = codec->ch_layout.nb_channels;
        av_channel_layout_uninit(&codec->ch_layout);
        av_channel_layout_default(&codec->ch_layout, count > 0 ? count : 1);
    }
    AVChannelLayout outLayout{};
    av_channel_layout_default(&outLayout, channels);
    const int rc = swr_alloc_set_opts2(&m.swr, &outLayout, m.sampleFormat, rate, &codec->ch_layout,
                                       codec->sample_fmt, codec->sample_rate, 0, nullptr);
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
    while (!stopped) {
        const int rc = m.decoder.Next(m.frame);
        if (rc == AVERROR_EOF) break;
        if (rc < 0) {
            error = "audio decoding failed: " + AvError(rc);
            return false;
        }
        const bool ok = m.Convert(m.frame, sink, stopped);
        av_frame_unref(m.frame);
        if (!ok) {
            error = "audio conversion failed";
            return false;
        }
    }
    if (stopped) return false;
    // The resampler's tail.
    for (int i = 0; i < 64 && swr_get_delay(m.swr, m.rate) > 0 && !stopped; ++i) {
        // A null frame adds no input and only takes out what is held back. The limit of 64 rounds
        // ends the loop even if the reported delay does not reach zero.
        if (!m.Convert(nullptr, sink, stopped)) {
            error = "audio conversion failed";
            return false;
        }
    }
    return !stopped;
}

} // namespace native
