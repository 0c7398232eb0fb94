#pragma once
// One native Ogg decoder instance with its input. Every decoder that exists is listed in a table
// by instance id, under one lock, so that the native callbacks (which carry only the id) find it;
// callbacks for an id that is not listed are ignored.
//
// A decoder's calls (construction, steps, seeks, Destroy) must not overlap; its callbacks run on
// the thread making the call.
#include "render/audio/AudioDataProvider.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace qv {

// Decoded interleaved floats and their count.
using PlayerSampleCallback = std::function<void(const float* samples, int count)>;

class AudioDecoder {
public:
    // Throws std::invalid_argument, before anything native is created, when a live decoder
    // already has this id; std::bad_alloc when the native decoder cannot be made. The stream's
    // parameters are known when the constructor returns.
    AudioDecoder(std::uint32_t id, std::string name, int bufferSize, std::unique_ptr<AudioDataProviderBase> provider,
                 PlayerSampleCallback sampleCallback);
    ~AudioDecoder();
    AudioDecoder(const AudioDecoder&) = delete;
    AudioDecoder& operator=(const AudioDecoder&) = delete;

    // One decoding step; true at the end of the stream, and at once when the input never opened.
    bool GenerateSampleData();
    // Frames; false when not initialized or the input cannot seek there.
    bool SetPosition(int position);
    // Frees the native decoder and unlists the id. Later steps report the end.
    void Destroy();

    const std::string& GetName() const { return decoderName_; }
    int GetSampleRate() const { return sampleRate_; }
    int GetChannelCount() const { return channelCount_; }
    // Frames.
    int GetSamplesLength() const { return samplesLength_; }
    void SetParameters(int sampleRate, int channelCount, int samplesLength);
    void SendSampleCallback(const float* samples, int count);

    std::uint32_t GetInstanceId() const { return instanceID_; }
    int GetBufferSize() const { return bufferSize_; }
    bool IsInitialized() const { return initialized_; }
    bool EndOfStream() const { return endOfStream_; }
    AudioDataProviderBase& GetProvider() { return *provider_; }

    // Whether a live decoder has the id.
    static bool IsActive(std::uint32_t id);
    static std::size_t ActiveCount();

    // The native callbacks: each finds its decoder by id in the table.
    static void OnLog(std::uint32_t id, const char* message);
    static void OnSamples(std::uint32_t id, const float* samples, std::int32_t count);
    static void OnParameters(std::uint32_t id, std::int32_t sampleRate, std::int32_t channels, std::int64_t length);

private:
    static AudioDecoder* Find(std::uint32_t id);
    void Unregister();

    std::uint32_t instanceID_;
    int bufferSize_;
    void* decoderInstance_ = nullptr;
    bool initialized_ = false;
    bool endOfStream_ = false;
    int sampleRate_ = 0;
    int channelCount_ = 0;
    int samplesLength_ = 0;
    std::string decoderName_;
    std::unique_ptr<AudioDataProviderBase> provider_;
    PlayerSampleCallback sampleCallback_;

    // The last message of the native side, and whether a decoding problem was reported already.
    std::string nativeMessage_;
    bool streamProblemLogged_ = false;
};

} // namespace qv
