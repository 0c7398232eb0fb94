/*
 * Pulls samples from a curve in blocks, pushes them through libswresample and hands the result out
 * one stereo pair per call. The constructor fixes the span in output frames; Next counts that span
 * down and calls Produce whenever its buffer runs dry. The position is kept by counting calls, not
 * taken from the frame number, so once the start is reached Next has to be called for each frame
 * in turn.
 */
#include "render/CurveResampler.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <stdexcept>

namespace qv {

namespace {

constexpr int BLOCK_FRAMES = 4096;

// Division rounded up for b above 0, below zero as well: 3 / 2 gives 2 and -3 / 2 gives -1.
std::int64_t CeilDiv(std::int64_t a, std::int64_t b) { return a >= 0 ? (a + b - 1) / b : -((-a) / b); }

} // namespace

CurveResampler::CurveResampler(std::shared_ptr<AudioCurve> curve_, int outputRate_)
    : curve(std::move(curve_)), outputRate(outputRate_) {
    const std::int64_t rate = std::max(1, curve->SampleRate());
    // Sample 1000 of a 44100 Hz curve falls at 1088.4 in a 48000 Hz mix, so the curve starts on
    // frame 1089.
    startFrame = CeilDiv(static_cast<std::int64_t>(curve->StartTime()) * outputRate, rate);
    // Rounded like the start, so a curve that begins where another of the same rate stops follows
    // it without gap or overlap.
    const std::int64_t endFrame = CeilDiv(static_cast<std::int64_t>(curve->StopTime()) * outputRate, rate);
    framesLeft = std::max<std::int64_t>(0, endFrame - startFrame);
    nextSample = curve->StartTime();

    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    if (swr_alloc_set_opts2(&swr, &stereo, AV_SAMPLE_FMT_FLT, outputRate, &stereo, AV_SAMPLE_FMT_FLT,
                            static_cast<int>(rate), 0, nullptr) < 0 ||
        swr_init(swr) < 0) {
        swr_free(&swr);
        throw std::runtime_error("cannot resample audio at " + std::to_string(rate) + " Hz");
    }
}

CurveResampler::~CurveResampler() { swr_free(&swr); }

CurveResampler::State CurveResampler::Next(std::int64_t outputFrame, float& left, float& right) {
    if (outputFrame < startFrame) return State::Waiting;
    if (!started) {
        started = true;
        curve->IsReadyToPlay(curve->StartTime());
    }
    if (framesLeft <= 0) {
        // The span can run out before Produce has reached the curve's end, or be empty so that
        // Produce never ran; flushed keeps the end notice to one.
        if (!flushed) curve->IsDonePlaying(curve->StopTime());
        flushed = true;
        return State::Done;
    }
    while (outputRead >= output.size() / 2 && !flushed) Produce();
    if (outputRead < output.size() / 2) {
        left = output[outputRead * 2];
        right = output[outputRead * 2 + 1];
        ++outputRead;
    } else {
        // The resampler gave a frame less than the span: the tail is silent.
        left = right = 0.0f;
    }
    --framesLeft;
    return State::Sounding;
}

void CurveResampler::Produce() {
    const int count = std::clamp(curve->StopTime() - nextSample, 0, BLOCK_FRAMES);
    input.resize(static_cast<std::size_t>(count) * 2);
    for (int n = 0; n < count; ++n) {
        const auto [l, r] = curve->Evaluate(nextSample + n);
        input[static_cast<std::size_t>(n) * 2] = l;
        input[static_cast<std::size_t>(n) * 2 + 1] = r;
    }
    nextSample += count;
    const bool last = nextSample >= curve->StopTime();
    if (last) curve->IsDonePlaying(nextSample);

    const int room = swr_get_out_samples(swr, count) + 64;
    output.assign(static_cast<std::size_t>(room) * 2, 0.0f);
    outputRead = 0;
    auto* out = reinterpret_cast<std::uint8_t*>(output.data());
    const auto* in = reinterpret_cast<const std::uint8_t*>(input.data());
    int made = swr_convert(swr, &out, room, count > 0 ? &in : nullptr, count);
    if (made < 0) made = 0;
    if (last) {
        // The rest still inside the filter.
        int extra = 0;
        do {
            const auto have = static_cast<std::size_t>(made);
            // Growing the buffer may move it, so the write pointer is taken anew on each pass.
            output.resize((have + 256) * 2);
            auto* more = reinterpret_cast<std::uint8_t*>(output.data() + have * 2);
            extra = swr_convert(swr, &more, 256, nullptr, 0);
            if (extra > 0) made += extra;
        } while (extra > 0);
        flushed = true;
    }
    // Next reads the size as the number of frames ready; a block may yield none while the filter
    // fills, and Next then asks for another.
    output.resize(static_cast<std::size_t>(made) * 2);
}

} // namespace qv
