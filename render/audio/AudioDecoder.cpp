#include "render/audio/AudioDecoder.h"

#include "engine/Log.h"
#include "native/QuorvaneLibVorbis.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <mutex>
#include <new>
#include <stdexcept>
#include <unordered_map>

namespace qv {

namespace {

struct DecoderTable {
    // Held only for a lookup, an insertion or a removal: the audio thread takes it too.
    std::mutex lock;
    std::unordered_map<std::uint32_t, AudioDecoder*> decoders;
};

DecoderTable& ActiveDecoders() {
    static DecoderTable* table = new DecoderTable(); // outlives players destroyed at exit
    return *table;
}

} // namespace

AudioDecoder::AudioDecoder(std::uint32_t id, std::string name, int bufferSize,
                           std::unique_ptr<AudioDataProviderBase> provider, PlayerSampleCallback sampleCallback)
    : instanceID_(id),
      bufferSize_(bufferSize),
      decoderName_(std::move(name)),
      provider_(std::move(provider)),
      sampleCallback_(std::move(sampleCallback)) {
    if (!provider_) throw std::invalid_argument("Audio decoder " + decoderName_ + " has no input");
    {
        DecoderTable& table = ActiveDecoders();
        std::lock_guard guard(table.lock);
        if (!table.decoders.emplace(id, this).second) {
            throw std::invalid_argument("Audio decoder id " + std::to_string(id) + " is already in use");
        }
    }
    try {
        decoderInstance_ = native::CreateDecoder(id, bufferSize, &OnLog, &OnSamples, &OnParameters);
        if (!decoderInstance_) throw std::bad_alloc();
        initialized_ = provider_->Initialize(decoderInstance_);
    } catch (...) {
        Destroy();
        throw;
    }
    if (!initialized_) {
        engine::Log::Error("Unable to open audio " + decoderName_ +
                           (nativeMessage_.empty() ? std::string(": no readable input") : ": " + nativeMessage_));
    }
}

AudioDecoder::~AudioDecoder() { Destroy(); }

bool AudioDecoder::GenerateSampleData() {
    if (!initialized_) return true;
    endOfStream_ = provider_->Generate(decoderInstance_, bufferSize_);
    return endOfStream_;
}

bool AudioDecoder::SetPosition(int position) {
    if (!initialized_) return false;
    return provider_->SetPosition(decoderInstance_, position);
}

void AudioDecoder::Destroy() {
    if (decoderInstance_) {
        void* instance = decoderInstance_;
        decoderInstance_ = nullptr;
        try {
            provider_->Destroy(instance);
        } catch (const std::exception& e) {
            engine::Log::Error(std::string("Unable to destroy audio decoder instance: ") + e.what());
        } catch (...) {
            engine::Log::Error("Unable to destroy audio decoder instance: unknown error");
        }
    }
    Unregister();
    initialized_ = false;
}

void AudioDecoder::Unregister() {
    DecoderTable& table = ActiveDecoders();
    std::lock_guard guard(table.lock);
    const auto it = table.decoders.find(instanceID_);
    if (it != table.decoders.end() && it->second == this) table.decoders.erase(it);
}

void AudioDecoder::SetParameters(int sampleRate, int channelCount, int samplesLength) {
    sampleRate_ = sampleRate;
    channelCount_ = channelCount;
    samplesLength_ = samplesLength;
}

void AudioDecoder::SendSampleCallback(const float* samples, int count) {
    if (sampleCallback_) sampleCallback_(samples, count);
}

bool AudioDecoder::IsActive(std::uint32_t id) { return Find(id) != nullptr; }

std::size_t AudioDecoder::ActiveCount() {
    DecoderTable& table = ActiveDecoders();
    std::lock_guard guard(table.lock);
    return table.decoders.size();
}

AudioDecoder* AudioDecoder::Find(std::uint32_t id) {
    DecoderTable& table = ActiveDecoders();
    std::lock_guard guard(table.lock);
    const auto it = table.decoders.find(id);
    return it == table.decoders.end() ? nullptr : it->second;
}

// The native side calls back only from inside a call on the same decoder, so a decoder found
// here lives until the callback returns; the lock is not held while it runs.

void AudioDecoder::OnLog(std::uint32_t id, const char* message) {
    AudioDecoder* decoder = Find(id);
    if (!decoder || !message) return;
    decoder->nativeMessage_ = message;
    // Damaged data met while decoding: said once per decoder (it may repeat for every block).
    if (decoder->initialized_ && !decoder->streamProblemLogged_) {
        decoder->streamProblemLogged_ = true;
        engine::Log::Warning("Audio " + decoder->decoderName_ + ": " + message);
    }
}

void AudioDecoder::OnSamples(std::uint32_t id, const float* samples, std::int32_t count) {
    if (AudioDecoder* decoder = Find(id)) decoder->SendSampleCallback(samples, count);
}

void AudioDecoder::OnParameters(std::uint32_t id, std::int32_t sampleRate, std::int32_t channels,
                                std::int64_t length) {
    // A length past the int range (a damaged or hostile header) is kept as the largest int, not
    // wrapped into some small or negative number.
    const auto frames = static_cast<std::int32_t>(std::clamp<std::int64_t>(length, 0, INT32_MAX));
    if (AudioDecoder* decoder = Find(id)) decoder->SetParameters(sampleRate, channels, frames);
}

} // namespace qv
