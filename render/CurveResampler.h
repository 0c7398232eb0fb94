#pragma once
// Plays an audio curve whose rate is not the mix-down's at the mix-down's rate: the curve is
// evaluated at its own rate, one sample after the other, and the stereo stream is resampled
// (libswresample). The curve starts on the first output frame at or after its start time and
// gives exactly as many output frames as its span lasts at the output rate.
#include "staging/AudioCurve.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

struct SwrContext;

namespace qv {

class CurveResampler {
public:
    enum class State { Waiting, Sounding, Done };

    CurveResampler(std::shared_ptr<AudioCurve> curve, int outputRate);
    ~CurveResampler();
    CurveResampler(const CurveResampler&) = delete;
    CurveResampler& operator=(const CurveResampler&) = delete;

    // The curve's pair for output frame i (asked in increasing order); left and right are only
    // written while Sounding.
    State Next(std::int64_t outputFrame, float& left, float& right);

private:
    void Produce();

    std::shared_ptr<AudioCurve> curve;
    int outputRate;
    SwrContext* swr = nullptr;
    std::int64_t startFrame = 0;
    std::int64_t framesLeft = 0;
    int nextSample = 0;
    bool started = false;
    bool flushed = false;
    std::vector<float> input;
    std::vector<float> output;
    std::size_t outputRead = 0;
};

} // namespace qv
