#pragma once
// A sound: interleaved float PCM held in memory, or a stream that the mixer pulls through a read
// callback. Clips are shared: sources keep the clips they play alive, so dropping the last
// pointer elsewhere never pulls data from under the mixer.
//
// Streamed clips: both callbacks run on the audio thread. The set-position callback comes before
// the first read after a play, a seek or a loop wrap, with the new position in frames; the read
// callback then fills whole chunks of AudioMixer's stream chunk (frames x channels floats) in
// order. One source at a time should play a streamed clip: each reading source advances it.
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <span>
#include <string>
#include <vector>

namespace engine {

enum class AudioDataLoadState { Unloaded, Loading, Loaded, Failed };

class AudioClip;
using AudioClipPtr = std::shared_ptr<AudioClip>;

class AudioClip {
public:
    // data: the floats to fill, count: how many (frames x channels).
    using ReadCallback = std::function<void(float* data, int count)>;
    using SetPositionCallback = std::function<void(int positionFrames)>;

    // lengthSamples frames of channels interleaved floats at frequency Hz. A buffered clip starts
    // silent and loaded. Negative sizes count as 0: such a clip plays as silence and ends at once.
    static AudioClipPtr Create(std::string name, int lengthSamples, int channels, int frequency, bool stream,
                               ReadCallback readCallback = {}, SetPositionCallback setPositionCallback = {});
    // A buffered clip that takes the interleaved floats over (whole frames; a partial last frame
    // is dropped), without a copy.
    static AudioClipPtr CreateWithData(std::string name, int channels, int frequency, std::vector<float> data);

    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;
    ~AudioClip();

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    // Frames.
    int Samples() const { return samples_; }
    int Channels() const { return channels_; }
    int Frequency() const { return frequency_; }
    // Seconds; 0 for a clip without frames or rate.
    float Length() const;
    bool IsStreamed() const { return stream_; }

    AudioDataLoadState LoadState() const;
    // The data of a made clip cannot be fetched again, so loading only marks it loaded and
    // unloading only marks it unloaded; both fail on a destroyed clip.
    bool LoadAudioData();
    bool UnloadAudioData();

    // Interleaved floats from the frame offsetSamples on, wrapping past the end to the start.
    // False (nothing copied) for streamed, empty or destroyed clips and for a negative offset.
    bool GetData(std::span<float> data, int offsetSamples) const;
    bool SetData(std::span<const float> data, int offsetSamples);

    // Frees the data and the callbacks. When it returns no callback is running or will run, and
    // sources playing the clip fall silent and stop.
    void Destroy();
    bool IsDestroyed() const;

private:
    friend class AudioMixer;
    friend struct AudioVoiceRenderer;

    AudioClip() = default;

    std::string name_;
    int samples_ = 0;
    int channels_ = 0;
    int frequency_ = 0;
    bool stream_ = false;

    // Shared by readers (the audio thread, GetData); SetData and Destroy take it alone. The audio
    // thread only ever tries it, so it never waits on the main thread.
    mutable std::shared_mutex dataMutex_;
    std::vector<float> data_;
    ReadCallback read_;
    SetPositionCallback setPosition_;
    AudioDataLoadState state_ = AudioDataLoadState::Loaded;
    bool destroyed_ = false;
};

} // namespace engine
