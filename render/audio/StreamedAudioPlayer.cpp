/*
 * Plays an Ogg file while it is being decoded. Decoded floats arrive through SamplesCallback and
 * are appended at HeadBuffer; the clip's reads take them from TailBuffer and give used blocks back
 * to the pool. FillAhead keeps the chain stocked by running decoder steps. Seeks and reads change
 * the chain under decoderMutex, and reads give silence until the first seek has set
 * beginStreaming.
 */
#include "render/audio/StreamedAudioPlayer.h"

#include "engine/Log.h"

#include <algorithm>
#include <span>

namespace qv {

namespace {

constexpr int STREAMED_DECODER_BUFFER = 4096;

} // namespace

StreamedAudioPlayer::StreamedAudioPlayer(std::uint32_t id, std::string name, std::string path_, int referenceLength_)
    : AudioPlayerBase(std::move(path_), referenceLength_) {
    decoder = std::make_unique<AudioDecoder>(id, std::move(name), STREAMED_DECODER_BUFFER,
                                             std::make_unique<FileStreamProvider>(path),
                                             [this](const float* data, int count) { SamplesCallback(data, count); });
    ReportEmptyStream();
    channelCount = std::max(0, decoder->GetChannelCount());
    sampleRate = std::max(0, decoder->GetSampleRate());
    samplesLength = std::max(0, decoder->GetSamplesLength());
    // About a second ahead; the rate is the stream header's claim, so it sizes the cache only up
    // to the highest real rate.
    cacheSize = channelCount > 0 ? std::min(sampleRate, MAX_CACHE_RATE) / channelCount : 0;

    // A cacheSize of 22050 makes 10 blocks up front; TakeBuffer adds more when the pool runs dry.
    const int blocksWanted = cacheSize / BUFFER_SIZE;
    for (int i = 0; i < blocksWanted; ++i) {
        blocks.push_back(std::make_unique<SampleBuffer>(BUFFER_SIZE, i));
        bufferPool.push_back(blocks.back().get());
    }

    clip = engine::AudioClip::Create(
        decoder->GetName(), samplesLength, channelCount, sampleRate, true,
        [this](float* data, int count) { OnAudioRead(data, count); },
        [this](int position) { OnAudioSetPosition(position); });
}

StreamedAudioPlayer::~StreamedAudioPlayer() {
    // Before this object's members go: the clip's callbacks use them.
    Destroy();
}

// Runs inside GenerateSampleData, whose callers here already hold decoderMutex; it must not lock
// it again, as std::mutex is not recursive.
void StreamedAudioPlayer::SamplesCallback(const float* data, int count) {
    if (count <= 0 || !data) return;
    if (count > BUFFER_SIZE) {
        engine::Log::Error("Input buffer is larger than target size!");
        count = BUFFER_SIZE;
    }
    SampleBuffer* block = TakeBuffer();
    std::copy_n(data, count, block->GetBuffer());
    block->Consume(0, count);
    block->Previous = HeadBuffer;
    if (HeadBuffer) HeadBuffer->Next = block;
    HeadBuffer = block;
    if (!TailBuffer) TailBuffer = block;
}

int StreamedAudioPlayer::Available(const SampleBuffer* from) const {
    int n = 0;
    for (const SampleBuffer* b = from; b; b = b->Next) n += b->SamplesAvailable();
    return n;
}

int StreamedAudioPlayer::ChainSamples() const { return Available(TailBuffer); }

// Target counts unread floats from the given block to the head, so the block must still be linked
// for new ones to be counted.
void StreamedAudioPlayer::FillAhead(SampleBuffer* from, int target) {
    int available = Available(from);
    while (available < target && !decoder->EndOfStream()) {
        const bool ended = decoder->GenerateSampleData();
        const int before = available;
        available = Available(from);
        // An input that never opened reports the end without setting it; a step that brings
        // nothing would spin.
        if (ended || available == before) break;
    }
}

void StreamedAudioPlayer::OnAudioSetPosition(int position) {
    std::lock_guard guard(decoderMutex);
    for (SampleBuffer* b = HeadBuffer; b;) {
        // Read before ReturnBuffer, which clears the links.
        SampleBuffer* previous = b->Previous;
        ReturnBuffer(b);
        b = previous;
    }
    decoder->SetPosition(position);
    TailBuffer = nullptr;
    HeadBuffer = nullptr;
    // FillAhead needs a block to count from, so one step runs first to start the new chain. This
    // step also renews the decoder's end flag, so playback can go on after an earlier end.
    decoder->GenerateSampleData();
    if (TailBuffer) FillAhead(TailBuffer, cacheSize);
    beginStreaming = true;
}

void StreamedAudioPlayer::OnAudioRead(float* data, int count) {
    if (count <= 0 || !data) return;
    if (!beginStreaming) {
        prebufferedSamples += count;
        std::fill_n(data, count, 0.0f);
        return;
    }
    std::lock_guard guard(decoderMutex);
    StreamInto(data, count);
}

// A read of 3000 floats over two full blocks takes 2048 from the first, returns it to the pool,
// takes 952 from the second and stops there with 1096 unread.
void StreamedAudioPlayer::StreamInto(float* data, int count) {
    const std::span<float> target(data, static_cast<std::size_t>(count));
    int offset = 0;
    int left = count;
    const auto silenceRest = [&] { std::fill(target.begin() + offset, target.end(), 0.0f); };
    if (!TailBuffer) {
        silenceRest();
        return;
    }
    for (;;) {
        if (!TailBuffer->TryConsume(target, offset, left)) return; // satisfied, block not used up
        if (TailBuffer == HeadBuffer && !decoder->EndOfStream()) {
            // Reads larger than the cache outrun it: decode on rather than stall.
            FillAhead(TailBuffer, std::max(cacheSize, left));
        }
        // Still the last block, so decoding brought nothing more. It stays in the chain, used up,
        // and later reads end here in silence too until a seek.
        if (TailBuffer == HeadBuffer) {
            silenceRest();
            return;
        }
        SampleBuffer* next = TailBuffer->Next;
        ReturnBuffer(TailBuffer);
        TailBuffer = next;
        // The block before it is in the pool now; a link left to it would make a seek's backward
        // walk return it twice.
        TailBuffer->Previous = nullptr;
        FillAhead(TailBuffer, cacheSize);
    }
}

} // namespace qv
