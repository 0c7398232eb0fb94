#include "render/audio/BufferedAudioPlayer.h"

#include "engine/Log.h"

#include <algorithm>
#include <limits>

namespace qv {

BufferedAudioPlayer::BufferedAudioPlayer(std::uint32_t id, std::string name, std::string path_, int referenceLength_,
                                         int bufferSize)
    : AudioPlayerBase(std::move(path_), referenceLength_) {
    decoder = std::make_unique<AudioDecoder>(id, std::move(name), bufferSize, std::make_unique<FileStreamProvider>(path),
                                             [this](const float* data, int count) { BufferedSampleCallback(data, count); });
    ReportEmptyStream();
    channelCount = std::max(0, decoder->GetChannelCount());
    sampleRate = std::max(0, decoder->GetSampleRate());
    // The length in the stream's header is a claim: nothing is reserved for it. The samples are
    // kept as they are decoded, never past the claim (floats beyond it are dropped).
    const std::int64_t claimed = static_cast<std::int64_t>(channelCount) * std::max(0, decoder->GetSamplesLength());
    declaredLength_ = static_cast<std::size_t>(std::min<std::int64_t>(claimed, std::numeric_limits<int>::max()));

    while (!decoder->GenerateSampleData()) {
    }

    // One exact block for the clip, which takes it over.
    samples.reserve(static_cast<std::size_t>(sampleOffset));
    for (const std::vector<float>& chunk : chunks_) samples.insert(samples.end(), chunk.begin(), chunk.end());
    chunks_ = {};
    clip = engine::AudioClip::CreateWithData(decoder->GetName(), channelCount, sampleRate, std::move(samples));
    samples = {};
    samplesLength = clip->Samples() * clip->Channels();
    clip->LoadAudioData();
}

BufferedAudioPlayer::~BufferedAudioPlayer() = default;

void BufferedAudioPlayer::BufferedSampleCallback(const float* data, int count) {
    if (count <= 0 || !data) return;
    const auto decoded = static_cast<std::size_t>(sampleOffset);
    std::size_t n = std::min(static_cast<std::size_t>(count), declaredLength_ > decoded ? declaredLength_ - decoded : 0);
    // In fixed blocks: a growing array would need up to three times the sound while it moves.
    while (n > 0) {
        if (chunks_.empty() || chunks_.back().size() == CHUNK_FLOATS) {
            chunks_.emplace_back();
            chunks_.back().reserve(CHUNK_FLOATS);
        }
        std::vector<float>& chunk = chunks_.back();
        const std::size_t take = std::min(n, CHUNK_FLOATS - chunk.size());
        chunk.insert(chunk.end(), data, data + take);
        data += take;
        n -= take;
        sampleOffset += static_cast<int>(take);
    }
}

} // namespace qv
