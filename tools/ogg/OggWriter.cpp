/*
 * Encodes interleaved float samples as an Ogg Vorbis stream in memory, and can write that stream
 * to a file or make a sine wave to feed it. The encoder first emits its three header packets, then
 * takes the samples in steps and is drained after each one. A last step of zero frames marks the
 * end and brings out what is still buffered.
 */
#include "tools/ogg/OggWriter.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <stdexcept>

namespace qv::tools {

namespace {

// Owns the libvorbis and libogg state of one encoding.
struct Encoder {
    vorbis_info info{};
    vorbis_comment comment{};
    vorbis_dsp_state dsp{};
    vorbis_block block{};
    ogg_stream_state stream{};
    // The two flags record how far setup got, since refused settings throw before these states
    // exist and the destructor must then leave them alone.
    bool dspReady = false;
    bool streamReady = false;

    Encoder() {
        vorbis_info_init(&info);
        vorbis_comment_init(&comment);
    }
    ~Encoder() {
        // Cleared in the reverse order of setup: the block refers to the dsp state, and that
        // refers to info.
        if (streamReady) ogg_stream_clear(&stream);
        if (dspReady) {
            vorbis_block_clear(&block);
            vorbis_dsp_clear(&dsp);
        }
        vorbis_comment_clear(&comment);
        vorbis_info_clear(&info);
    }
    // A copy would point into the other object's info and free the same memory twice.
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;
};

void Append(std::vector<std::uint8_t>& out, const ogg_page& page) {
    // The page only points into the stream's memory, so both parts are copied before the next call
    // on the stream.
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

} // namespace

std::vector<std::uint8_t> EncodeOggVorbis(std::span<const float> interleaved, const OggEncodeOptions& options) {
    const int channels = options.channels;
    if (channels <= 0 || options.sampleRate <= 0) throw std::runtime_error("ogg writer: bad channel count or rate");
    // Seven samples for two channels are refused. An empty input passes and gives a stream without
    // audio.
    if (interleaved.size() % static_cast<std::size_t>(channels) != 0) {
        throw std::runtime_error("ogg writer: sample count is not a whole number of frames");
    }
    Encoder enc;
    if (vorbis_encode_init_vbr(&enc.info, channels, options.sampleRate, options.quality) != 0) {
        throw std::runtime_error("ogg writer: the encoder refuses these channels, rate and quality");
    }
    vorbis_comment_add_tag(&enc.comment, "ENCODER", "quorvane oggwrite");
    vorbis_analysis_init(&enc.dsp, &enc.info);
    vorbis_block_init(&enc.dsp, &enc.block);
    enc.dspReady = true;
    // The mask keeps the serial from turning negative as an int: 0x80000001 becomes 1.
    ogg_stream_init(&enc.stream, static_cast<int>(options.serial & 0x7fffffff));
    enc.streamReady = true;

    std::vector<std::uint8_t> out;
    ogg_packet header, commentHeader, codeHeader;
    vorbis_analysis_headerout(&enc.dsp, &enc.comment, &header, &commentHeader, &codeHeader);
    // Vorbis decoders expect the three headers in this order, before any audio.
    ogg_stream_packetin(&enc.stream, &header);
    ogg_stream_packetin(&enc.stream, &commentHeader);
    ogg_stream_packetin(&enc.stream, &codeHeader);
    ogg_page page;
    // Audio starts on a fresh page.
    while (ogg_stream_flush(&enc.stream, &page) != 0) Append(out, page);

    const std::size_t frames = interleaved.size() / static_cast<std::size_t>(channels);
    constexpr std::size_t STEP = 1024;
    std::size_t done = 0;
    bool finished = false;
    while (!finished) {
        // 2500 frames go in as 1024, 1024, 452 and then 0.
        const std::size_t n = std::min(STEP, frames - done);
        if (n == 0) {
            // Zero tells libvorbis that the input is over, so it can mark the last packet as the
            // end of the stream.
            vorbis_analysis_wrote(&enc.dsp, 0);
        } else {
            float** buffer = vorbis_analysis_buffer(&enc.dsp, static_cast<int>(n));
            for (std::size_t f = 0; f < n; ++f) {
                for (int c = 0; c < channels; ++c) {
                    // libvorbis wants one array per channel. In stereo with done = 1024, f = 2 and
                    // c = 1, the sample comes from index 1026 * 2 + 1 = 2053.
                    buffer[c][f] = interleaved[(done + f) * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)];
                }
            }
            vorbis_analysis_wrote(&enc.dsp, static_cast<int>(n));
            done += n;
        }
        // A step may yield no block or several, so the encoder is drained before more samples go
        // in.
        while (vorbis_analysis_blockout(&enc.dsp, &enc.block) == 1) {
            vorbis_analysis(&enc.block, nullptr);
            vorbis_bitrate_addblock(&enc.block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&enc.dsp, &packet) == 1) {
                ogg_stream_packetin(&enc.stream, &packet);
                while (ogg_stream_pageout(&enc.stream, &page) != 0) {
                    Append(out, page);
                    if (ogg_page_eos(&page)) finished = true;
                }
            }
        }
        if (n == 0) {
            while (ogg_stream_flush(&enc.stream, &page) != 0) Append(out, page);
            // Ends the loop after the zero step even if no page carried the end mark.
            finished = true;
        }
    }
    return out;
}

void WriteOggVorbis(const std::string& path, std::span<const float> interleaved, const OggEncodeOptions& options) {
    // Encoding comes first, so refused input throws before the file is opened and an existing one
    // is not truncated.
    const std::vector<std::uint8_t> bytes = EncodeOggVorbis(interleaved, options);
    // The deleter closes the file on the throwing path as well.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!file) throw std::runtime_error("ogg writer: cannot create " + path);
    if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
        throw std::runtime_error("ogg writer: cannot write " + path);
    }
}

// Each channel runs a quarter turn ahead of the one before: at amplitude 0.5, a stereo wave starts
// with 0 on the left and 0.5 on the right. Zero or negative counts give an empty result.
std::vector<float> SineWave(int frames, int channels, int sampleRate, float frequency, float amplitude) {
    std::vector<float> out(static_cast<std::size_t>(std::max(0, frames)) * static_cast<std::size_t>(std::max(0, channels)));
    // The angle per frame: 480 Hz at 48000 frames a second repeats every 100 frames.
    const double w = 2.0 * std::numbers::pi * frequency / sampleRate;
    for (int f = 0; f < frames; ++f) {
        for (int c = 0; c < channels; ++c) {
            out[static_cast<std::size_t>(f) * channels + c] =
                amplitude * static_cast<float>(std::sin(w * f + c * std::numbers::pi / 2));
        }
    }
    return out;
}

} // namespace qv::tools
