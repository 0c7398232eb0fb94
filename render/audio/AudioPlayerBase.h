#pragma once
// An Ogg file presented to the engine as an audio clip, through its own AudioDecoder.
#include "engine/AudioClip.h"
#include "render/audio/AudioDecoder.h"
#include "render/audio/SampleBuffer.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace qv {

class AudioPlayerBase {
public:
    // Floats per block of decoded samples.
    static constexpr int BUFFER_SIZE = 2048;

    // Releases the decoder; the clip is destroyed only where it reads from the player (streamed).
    virtual ~AudioPlayerBase();
    AudioPlayerBase(const AudioPlayerBase&) = delete;
    AudioPlayerBase& operator=(const AudioPlayerBase&) = delete;

    const engine::AudioClipPtr& GetAudioClip() const { return clip; }

    // The clip first (no read of it reaches the decoder afterwards), then the decoder.
    void Destroy();
    // The decoder only; a buffered player's clip stays usable.
    void DestroyDecoder();

    const std::string& GetPath() const { return path; }
    int GetChannelCount() const { return channelCount; }
    int GetSampleRate() const { return sampleRate; }
    int GetSamplesLength() const { return samplesLength; }
    int GetReferenceLength() const { return referenceLength; }
    int GetCacheSize() const { return cacheSize; }
    AudioDecoder& GetDecoder() { return *decoder; }

protected:
    AudioPlayerBase(std::string path, int referenceLength);

    // Says so when the file opened but holds nothing to play (cut short behind its headers).
    void ReportEmptyStream() const;

    // A free block from the pool, or a new one when the pool is empty.
    SampleBuffer* TakeBuffer();
    void ReturnBuffer(SampleBuffer* buffer);

    std::unique_ptr<AudioDecoder> decoder;
    // Held by the audio thread's callbacks around decoding and by the decoder's destruction.
    std::mutex decoderMutex;
    engine::AudioClipPtr clip;
    std::string path;
    int channelCount = 0;
    int sampleRate = 0;
    int samplesLength = 0;
    int referenceLength = 0;
    int cacheSize = 0;

    // Every block made; the pool and the chain point into it.
    std::vector<std::unique_ptr<SampleBuffer>> blocks;
    std::vector<SampleBuffer*> bufferPool; // a stack
    SampleBuffer* TailBuffer = nullptr;
    SampleBuffer* HeadBuffer = nullptr;
};

} // namespace qv
