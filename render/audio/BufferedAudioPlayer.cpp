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
    const std::int64_t floats =
        static_cast<std::int64_t>(channelCount) * std::max(0, decoder->GetSamplesLength());
    if (floats > std::numeric_limits<int>::max()) {
        // Only a damaged header claims this much; decoding into it is not attempted.
        engine::Log::Error("Audio " + decoder->GetName() + " claims an impossible length; left empty");
        samplesLength = 0;
        decoder->Destroy();
    } else {
        samplesLength = static_cast<int>(floats);
    }
    samples.assign(static_cast<std::size_t>(samplesLength), 0.0f);

    while (!decoder->GenerateSampleData()) {
    }

    const int frames = channelCount > 0 ? samplesLength / channelCount : 0;
    clip = engine::AudioClip::Create(decoder->GetName(), frames, channelCount, sampleRate, false);
    clip->SetData(samples, 0);
    clip->LoadAudioData();
    // The clip holds its own copy.
    std::vector<float>().swap(samples);
}

BufferedAudioPlayer::~BufferedAudioPlayer() = default;

void BufferedAudioPlayer::BufferedSampleCallback(const float* data, int count) {
    if (count <= 0 || !data) return;
    const int room = std::max(0, static_cast<int>(samples.size()) - sampleOffset);
    const int n = std::min(count, room); // floats beyond the declared length are dropped
    std::copy_n(data, n, samples.begin() + sampleOffset);
    sampleOffset += n;
}

} // namespace qv
