#include "render/audio/AudioPlayerBase.h"

#include "engine/Log.h"

namespace qv {

AudioPlayerBase::AudioPlayerBase(std::string path_, int referenceLength_)
    : path(std::move(path_)), referenceLength(referenceLength_) {}

// A buffered clip needs nothing of its player: whoever holds it may go on playing it.
AudioPlayerBase::~AudioPlayerBase() { DestroyDecoder(); }

void AudioPlayerBase::Destroy() {
    // Returns only when no callback of the clip runs or will run.
    if (clip) clip->Destroy();
    DestroyDecoder();
}

void AudioPlayerBase::DestroyDecoder() {
    std::lock_guard guard(decoderMutex);
    if (decoder) decoder->Destroy();
}

void AudioPlayerBase::ReportEmptyStream() const {
    if (decoder->IsInitialized() && decoder->GetSamplesLength() <= 0) {
        engine::Log::Error("Audio " + decoder->GetName() + " holds no samples: " + path);
    }
}

SampleBuffer* AudioPlayerBase::TakeBuffer() {
    if (!bufferPool.empty()) {
        SampleBuffer* buffer = bufferPool.back();
        bufferPool.pop_back();
        return buffer;
    }
    blocks.push_back(std::make_unique<SampleBuffer>(BUFFER_SIZE, static_cast<int>(blocks.size())));
    return blocks.back().get();
}

void AudioPlayerBase::ReturnBuffer(SampleBuffer* buffer) {
    buffer->Reset();
    bufferPool.push_back(buffer);
}

} // namespace qv
