/*
 * Adapts a libsoxr resampler to the handler interface through which libsox drives an effect. Start
 * builds the resampler from the two signal rates, Flow feeds it samples, Drain empties it once the
 * input has ended, and Stop frees it. Flow and Drain share Run, which translates between libsox's
 * counts of samples over all channels and soxr's counts of frames.
 */
#include "native/SoxrRateEffect.h"

#include "engine/Log.h"

#include <sox.h>
#include <soxr.h>

#include <cmath>
#include <string>

namespace native {
namespace {

// libsox allocates this as zeroed bytes of the size given in the handler and runs no constructor
// or destructor, so it must stay plain data.
struct Priv {
    soxr_t resampler;
    bool flushed;
};

// libsox's "rate" without options: bandwidth 95 %, linear phase.
constexpr double kPassbandEnd = 0.95;

void Reset(Priv& p) {
    if (p.resampler != nullptr) soxr_delete(p.resampler);
    p.resampler = nullptr;
    p.flushed = false;
}

int Start(sox_effect_t* effp) {
    auto& p = *static_cast<Priv*>(effp->priv);
    Reset(p);
    const double inRate = effp->in_signal.rate;
    const double outRate = effp->out_signal.rate;
    if (inRate == outRate) return SOX_EFF_NULL;
    // Written as negated comparisons so that a NaN rate is refused too; zero channels would divide
    // by zero below.
    if (!(inRate > 0.0) || !(outRate > 0.0) || effp->in_signal.channels == 0) return SOX_EOF;

    const soxr_io_spec_t io = soxr_io_spec(SOXR_INT32_I, SOXR_INT32_I);
    soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, SOXR_LINEAR_PHASE);
    quality.passband_end = kPassbandEnd;
    // The chain runs on the caller's thread; the resampler takes no threads of its own.
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    soxr_error_t error = nullptr;
    p.resampler = soxr_create(inRate, outRate, effp->in_signal.channels, &error, &io, &quality, &runtime);
    if (error != nullptr || p.resampler == nullptr) {
        engine::Log::Warning("soxwrapper: cannot resample from " + std::to_string(inRate) + " Hz to " +
                             std::to_string(outRate) + " Hz: " + (error != nullptr ? error : "no resampler"));
        Reset(p);
        return SOX_EOF;
    }
    // The length counts samples of all channels, so it is scaled as frames: 88200 stereo samples
    // at 44100 Hz are 44100 frames, which become 48000 frames, or 96000 samples, at 48000 Hz.
    if (effp->in_signal.length != SOX_UNKNOWN_LEN) {
        const double frames = static_cast<double>(effp->in_signal.length / effp->in_signal.channels);
        effp->out_signal.length =
            static_cast<sox_uint64_t>(std::llround(frames * outRate / inRate)) * effp->in_signal.channels;
    }
    return SOX_SUCCESS;
}

int Run(sox_effect_t* effp, const sox_sample_t* ibuf, sox_sample_t* obuf, size_t* isamp, size_t* osamp) {
    auto& p = *static_cast<Priv*>(effp->priv);
    const size_t channels = effp->in_signal.channels;
    size_t framesIn = 0;
    size_t framesOut = 0;
    // soxr keeps a running total behind this pointer; only the growth during this call is added to
    // the effect's count.
    const size_t* clips = soxr_num_clips(p.resampler);
    const size_t clipsBefore = clips != nullptr ? *clips : 0;
    // A null input tells soxr that no more will come. It may take fewer frames than offered, so
    // both counts go back to libsox.
    const soxr_error_t error = soxr_process(p.resampler, ibuf, ibuf != nullptr ? *isamp / channels : 0, &framesIn, obuf,
                                            *osamp / channels, &framesOut);
    if (clips != nullptr) effp->clips += *clips - clipsBefore;
    if (error != nullptr) {
        engine::Log::Warning(std::string("soxwrapper: resampling failed: ") + error);
        *isamp = *osamp = 0;
        return SOX_EOF;
    }
    *isamp = framesIn * channels;
    *osamp = framesOut * channels;
    return SOX_SUCCESS;
}

int Flow(sox_effect_t* effp, const sox_sample_t* ibuf, sox_sample_t* obuf, size_t* isamp, size_t* osamp) {
    return Run(effp, ibuf, obuf, isamp, osamp);
}

// Called until it gives no more samples.
int Drain(sox_effect_t* effp, sox_sample_t* obuf, size_t* osamp) {
    size_t none = 0;
    return Run(effp, nullptr, obuf, &none, osamp);
}

int Stop(sox_effect_t* effp) {
    Reset(*static_cast<Priv*>(effp->priv));
    return SOX_SUCCESS;
}

} // namespace

const sox_effect_handler_t* SoxrRateEffect() {
    static const sox_effect_handler_t handler = {
        "rate", nullptr, SOX_EFF_RATE | SOX_EFF_MCHAN, nullptr, Start, Flow, Drain, Stop, nullptr, sizeof(Priv),
    };
    return &handler;
}

} // namespace native
