#pragma once
// Presents an Ogg file as a streamed clip: decodes on the engine's audio thread, keeping about
// cacheSize floats decoded ahead of what the mixer has read, in pooled blocks of BUFFER_SIZE.
// Silent until the mixer first sets the clip's position.
#include "render/audio/AudioPlayerBase.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace qv {

class StreamedAudioPlayer : public AudioPlayerBase {
public:
    // Main thread. A missing or unreadable file gives a clip of 0 frames and 0 channels (logged)
    // that plays as silence. Throws std::invalid_argument when a live decoder already has the id.
    StreamedAudioPlayer(std::uint32_t id, std::string name, std::string path, int referenceLength);
    // The cache never sizes itself by a rate above this (Hz).
    static constexpr int MAX_CACHE_RATE = 192000;
    // Destroys the clip too: its callbacks read from this player.
    ~StreamedAudioPlayer() override;

    // The clip's callbacks (audio thread).
    void OnAudioRead(float* data, int count);
    void OnAudioSetPosition(int position);

    void BeginStreaming() { beginStreaming = true; }
    bool IsStreaming() const { return beginStreaming; }
    // Floats of silence handed out before streaming began.
    int GetPrebufferedSamples() const { return prebufferedSamples; }

    // Inspection; only while no callback runs (tests pull the mixer on their own thread).
    std::size_t PoolCount() const { return bufferPool.size(); }
    int ChainSamples() const;

private:
    void SamplesCallback(const float* data, int count);
    int Available(const SampleBuffer* from) const;
    void FillAhead(SampleBuffer* from, int target);
    void StreamInto(float* data, int count);

    std::atomic<bool> beginStreaming{false};
    std::atomic<int> prebufferedSamples{0};
};

} // namespace qv
