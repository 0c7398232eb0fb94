/*
 * Makes clips and guards their samples with a shared mutex: GetData shares it, while SetData and
 * Destroy hold it alone. Sizes are fixed at creation and negative ones become 0. A buffered clip
 * owns a vector of frames times channels floats; a streamed clip keeps its callbacks instead and
 * refuses GetData and SetData. Destroy empties the clip once, and data access fails from then on.
 */
#include "engine/AudioClip.h"

#include <algorithm>
#include <cstdint>

namespace engine {

AudioClipPtr AudioClip::Create(std::string name, int lengthSamples, int channels, int frequency, bool stream,
                               ReadCallback readCallback, SetPositionCallback setPositionCallback) {
    AudioClipPtr clip(new AudioClip());
    clip->name_ = std::move(name);
    clip->samples_ = std::max(0, lengthSamples);
    clip->channels_ = std::max(0, channels);
    clip->frequency_ = std::max(0, frequency);
    clip->stream_ = stream;
    if (stream) {
        clip->read_ = std::move(readCallback);
        clip->setPosition_ = std::move(setPositionCallback);
    } else {
        clip->data_.assign(static_cast<std::size_t>(clip->samples_) * static_cast<std::size_t>(clip->channels_), 0.0f);
    }
    return clip;
}

AudioClipPtr AudioClip::CreateWithData(std::string name, int channels, int frequency, std::vector<float> data) {
    AudioClipPtr clip(new AudioClip());
    clip->name_ = std::move(name);
    clip->channels_ = std::max(0, channels);
    clip->frequency_ = std::max(0, frequency);
    // Counts whole frames: 7 stereo floats give 3 frames, and the resize below drops the seventh
    // float. Without channels the clip holds nothing.
    const std::size_t frames = clip->channels_ > 0 ? data.size() / static_cast<std::size_t>(clip->channels_) : 0;
    // samples_ is an int, so longer data is cut at INT32_MAX frames instead of wrapping to a
    // negative length.
    clip->samples_ = static_cast<int>(std::min<std::size_t>(frames, static_cast<std::size_t>(INT32_MAX)));
    data.resize(static_cast<std::size_t>(clip->samples_) * static_cast<std::size_t>(clip->channels_));
    data.shrink_to_fit();
    clip->data_ = std::move(data);
    return clip;
}

AudioClip::~AudioClip() = default;

float AudioClip::Length() const {
    return frequency_ > 0 ? static_cast<float>(static_cast<double>(samples_) / frequency_) : 0.0f;
}

AudioDataLoadState AudioClip::LoadState() const {
    std::shared_lock lock(dataMutex_);
    return state_;
}

bool AudioClip::LoadAudioData() {
    std::unique_lock lock(dataMutex_);
    if (destroyed_) return false;
    state_ = AudioDataLoadState::Loaded;
    return true;
}

bool AudioClip::UnloadAudioData() {
    std::unique_lock lock(dataMutex_);
    if (destroyed_) return false;
    state_ = AudioDataLoadState::Unloaded;
    return true;
}

namespace {

// The float index where frame offset starts, wrapped into the clip.
std::size_t StartIndex(int offsetSamples, int samples, int channels) {
    // samples must be above 0, which callers ensure by refusing empty data first. With 100 stereo
    // frames, offset 250 wraps to frame 50 and gives index 100.
    return static_cast<std::size_t>(offsetSamples % samples) * static_cast<std::size_t>(channels);
}

} // namespace

bool AudioClip::GetData(std::span<float> data, int offsetSamples) const {
    std::shared_lock lock(dataMutex_);
    if (stream_ || destroyed_ || offsetSamples < 0 || data_.empty()) return false;
    const std::size_t total = data_.size();
    std::size_t from = StartIndex(offsetSamples, samples_, channels_);
    std::size_t done = 0;
    while (done < data.size()) {
        // Each lap copies at most up to the clip's end and goes on from 0, so a request longer
        // than the clip repeats it.
        const std::size_t n = std::min(data.size() - done, total - from);
        std::copy_n(data_.data() + from, n, data.data() + done);
        done += n;
        from = 0;
    }
    return true;
}

bool AudioClip::SetData(std::span<const float> data, int offsetSamples) {
    std::unique_lock lock(dataMutex_);
    if (stream_ || destroyed_ || offsetSamples < 0 || data_.empty()) return false;
    const std::size_t total = data_.size();
    std::size_t to = StartIndex(offsetSamples, samples_, channels_);
    // More floats than the clip holds: only the last lap would survive, so skip the others.
    std::size_t done = data.size() > total ? data.size() - total : 0;
    // With total 8, to 2 and 20 floats, done is 12 and to becomes (2 + 12) % 8 = 6, where a full
    // write would have stood by then.
    to = (to + done) % total;
    while (done < data.size()) {
        const std::size_t n = std::min(data.size() - done, total - to);
        std::copy_n(data.data() + done, n, data_.data() + to);
        done += n;
        to = 0;
    }
    return true;
}

void AudioClip::Destroy() {
    ReadCallback read;
    SetPositionCallback setPosition;
    std::vector<float> data;
    {
        // Taking the lock alone waits for a block being mixed from this clip, callbacks included,
        // to finish.
        std::unique_lock lock(dataMutex_);
        if (destroyed_) return;
        destroyed_ = true;
        state_ = AudioDataLoadState::Unloaded;
        read.swap(read_);
        setPosition.swap(setPosition_);
        data.swap(data_);
    }
    // The callbacks' captures are released outside the lock: they may own things that take a while.
}

bool AudioClip::IsDestroyed() const {
    std::shared_lock lock(dataMutex_);
    return destroyed_;
}

} // namespace engine
