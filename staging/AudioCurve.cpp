/*
 * Delivers one clip as pairs of gain-scaled samples from a buffer that acts as a moving window
 * over the curve's timeline. The constructor turns times into sample indexes, IsReadyToPlay
 * fetches the clip and sizes the buffer, and Evaluate refills it whenever the requested sample
 * lies outside. IsDonePlaying empties it again. An empty buffer is the mark of a curve that is not
 * loaded, and Evaluate answers it with silence.
 */
#include "staging/AudioCurve.h"

#include "engine/Log.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <span>

namespace qv {

namespace {

// Seconds times a rate as a float product, truncated towards zero and held inside int.
int ToSamples(float seconds, int rate) {
    const double value = std::trunc(static_cast<double>(seconds * static_cast<float>(rate)));
    // Written as a negated test so that NaN, which fails every ordering comparison, lands here too
    // and becomes 0.
    if (!(value > static_cast<double>(INT_MIN))) return value < 0.0 ? INT_MIN : 0;
    return value >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(value);
}

} // namespace

AudioCurve::AudioCurve(float startTimeMS, float stopTimeMS, int frequency, float loopLength_, float desiredVolume_,
                       bool fadeIn_, bool fadeOut_, bool unloadClip_, ClipSource getAudioClip_)
    : sampleRate(std::max(0, frequency)), loopLength(loopLength_), unloadClip(unloadClip_), fadeIn(fadeIn_),
      fadeOut(fadeOut_), desiredVolume(desiredVolume_), getAudioClip(std::move(getAudioClip_)) {
    // For example, 2500 ms at a rate of 48000 gives index 120000. A rate of 0 puts both positions
    // at 0.
    startTime = ToSamples(startTimeMS / 1000.0f, sampleRate);
    stopTime = ToSamples(stopTimeMS / 1000.0f, sampleRate);
    fadeInValue = fadeIn ? 0.0f : 1.0f;
    fadeOutValue = 1.0f;
    currentBufferPosition = 0;
}

bool AudioCurve::IsReadyToPlay(int sampleTime) {
    if (sampleTime < startTime) return false;
    if (!samples.empty()) return true;

    audioClip = getAudioClip ? getAudioClip() : nullptr;
    if (!audioClip || audioClip->Channels() <= 0) {
        engine::Log::Warning("AudioCurve: no clip for " + name + ", it stays silent");
        audioClip.reset();
    }
    // A missing clip is treated as mono, so the buffer still gets a valid size and holds zeros.
    channels = audioClip ? audioClip->Channels() : 1;
    sampleLength = std::max(0, ToSamples(loopLength, sampleRate));
    // The clip is in memory already; the buffer never needs more than one pass of it.
    const int clipFrames = audioClip ? std::max(0, audioClip->Samples()) : 0;
    bufferSize = std::min(sampleLength, clipFrames);
    // The extra frame keeps the buffer from being empty even when bufferSize is 0; otherwise the
    // next call would take the curve for unloaded and fetch the clip again.
    samples.assign(static_cast<std::size_t>(channels) * (static_cast<std::size_t>(bufferSize) + 1), 0.0f);
    FillBuffer();
    return true;
}

void AudioCurve::FillBuffer() {
    const int offset = sampleLength > 0 ? currentBufferPosition % sampleLength : 0;
    // A fill ends at the end of the repeat, so the next one starts the repeat again.
    bufferFilled = bufferSize > 0 ? std::min(bufferSize, sampleLength - offset) : 1;
    std::fill(samples.begin(), samples.end(), 0.0f);
    if (!audioClip || audioClip->Samples() <= 0) return;
    const auto count = static_cast<std::size_t>(bufferFilled) * static_cast<std::size_t>(channels);
    // The clip starts over when the repeat is longer than it. With 60000 clip frames and a repeat
    // of 88200, the first fill holds 60000 frames; the second, at offset 60000, reads from clip
    // frame 0 and holds the remaining 28200.
    const int from = offset % audioClip->Samples();
    if (!audioClip->GetData(std::span<float>(samples.data(), count), from)) {
        // A failed read may have written part of the buffer, so it is wiped to silence.
        std::fill(samples.begin(), samples.end(), 0.0f);
    }
}

std::pair<float, float> AudioCurve::Evaluate(int sampleTime) {
    if (samples.empty()) return {0.0f, 0.0f};
    const int i = sampleTime - startTime;
    // Moves the window so that it begins at the requested sample. Samples asked for in rising
    // order cost one fill per window.
    if (i >= 0 && (i < currentBufferPosition || i >= currentBufferPosition + bufferFilled)) {
        currentBufferPosition = i;
        FillBuffer();
    }
    // Index of the left sample in the interleaved buffer: with two channels, sample 60010 in a
    // window starting at 60000 gives 20, and the right one is 21. Computed in 64 bits because the
    // product could exceed int.
    const long long k = static_cast<long long>(channels) * (static_cast<long long>(i) - currentBufferPosition);
    if (i < 0 || k < 0 || k + channels > static_cast<long long>(samples.size())) {
        // Warned about once per curve, since this runs for every sample.
        if (!loggedOutOfRange) {
            loggedOutOfRange = true;
            engine::Log::Warning("Name: " + (audioClip ? audioClip->Name() : name) + " Index: " + std::to_string(k) +
                                 " SampleLength: " + std::to_string(samples.size()) +
                                 " SampleRate: " + std::to_string(sampleRate));
        }
        return {0.0f, 0.0f};
    }
    const float rate = static_cast<float>(std::max(1, sampleRate));
    // Advances per call and not by sampleTime, so it relies on one Evaluate call for each sample.
    if (fadeIn && fadeInValue < 1.0f) fadeInValue = std::min(1.0f, fadeInValue + 1.0f / rate);
    if (fadeOut) {
        // Falls linearly to 0 at the stop over the last second.
        const float remaining = static_cast<float>(static_cast<long long>(stopTime) - sampleTime);
        // At a rate of 44100, 22050 samples before the stop give 0.5. The clamp holds the value at
        // 1 until the last second and at 0 past the stop.
        fadeOutValue = std::clamp(remaining / (FADE_SECONDS * rate), 0.0f, 1.0f);
    }
    const float gain = fadeInValue * fadeOutValue * desiredVolume;
    const auto at = static_cast<std::size_t>(k);
    const float left = samples[at];
    const float right = channels > 1 ? samples[at + 1] : left;
    return {gain * left, gain * right};
}

bool AudioCurve::IsDonePlaying(int sampleTime) {
    if (sampleTime < stopTime) return false;
    samples.clear();
    samples.shrink_to_fit();
    bufferFilled = 0;
    if (audioClip && unloadClip) audioClip->Destroy();
    audioClip.reset();
    return true;
}

int AudioCurve::CompareTo(const AudioCurve& other) const {
    // Seconds make curves of different rates comparable: at 44100, starts 50000 and 88199 both
    // fall in second 1 and compare equal. A rate of 0 counts as second 0.
    const int mine = sampleRate > 0 ? startTime / sampleRate : 0;
    const int theirs = other.sampleRate > 0 ? other.startTime / other.sampleRate : 0;
    return mine < theirs ? -1 : (mine > theirs ? 1 : 0);
}

} // namespace qv
