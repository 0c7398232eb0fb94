#pragma once
// One clip placed on the film's timeline for the off-line mix-down of the exported sound track.
// Positions are sample indexes at the curve's own rate, counted from the start of the film; the
// mix-down asks IsReadyToPlay, IsDonePlaying and Evaluate in that order for each sample.
//
// The clip is fetched on the first ready answer and its repeating part (loopLength seconds) is
// buffered; the buffer is dropped once the curve is done. The fade-in rises over the first
// second, the fade-out falls over the last second before the stop.
#include "engine/AudioClip.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace qv {

class AudioCurve {
public:
    static constexpr float FADE_SECONDS = 1.0f;

    using ClipSource = std::function<engine::AudioClipPtr()>;

    AudioCurve(float startTimeMS, float stopTimeMS, int frequency, float loopLength, float desiredVolume, bool fadeIn,
               bool fadeOut, bool unloadClip, ClipSource getAudioClip);

    int StartTime() const { return startTime; }
    int StopTime() const { return stopTime; }
    int SampleRate() const { return sampleRate; }
    const std::string& Name() const { return name; }
    void SetName(std::string value) { name = std::move(value); }

    // False while sampleTime is below the start; the first true answer loads the clip.
    bool IsReadyToPlay(int sampleTime);
    // True from the stop on; drops the buffer (and destroys the clip when asked to).
    bool IsDonePlaying(int sampleTime);
    // (left, right) at sampleTime, volume and fades applied; a mono clip gives its sample twice.
    std::pair<float, float> Evaluate(int sampleTime);
    // By start time in whole seconds: -1, 0 or 1.
    int CompareTo(const AudioCurve& other) const;

    int Channels() const { return channels; }
    bool HasBuffer() const { return !samples.empty(); }

private:
    void FillBuffer();

    int startTime = 0;
    int stopTime = 0;
    int sampleRate = 0;
    std::string name;
    float loopLength = 0.0f;
    bool unloadClip = false;
    bool fadeIn = false;
    bool fadeOut = false;
    int currentBufferPosition = 0;
    int bufferSize = 0;
    // Frames held in the buffer since the last fill (at most bufferSize).
    int bufferFilled = 0;
    int channels = 0;
    float desiredVolume = 1.0f;
    float fadeInValue = 1.0f;
    float fadeOutValue = 1.0f;
    ClipSource getAudioClip;
    engine::AudioClipPtr audioClip;
    std::vector<float> samples;
    int sampleLength = 0;
    bool loggedOutOfRange = false;
};

} // namespace qv
