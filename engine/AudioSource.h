#pragma once
// Plays a clip through the mixer. Main thread only. Commands take effect with the mixer's next
// block; until then the getters answer with what was asked (Play then IsPlaying is true,
// SetTime then Time gives that time), afterwards with what the mixer reports.
//
// Position: Play starts at the time set since the source last played or stopped, else at the
// start; Stop and the end of a clip that does not loop go back to the start. Sound is 2D only:
// the spatial blend is kept but does not change the mix.
#include "engine/AudioClip.h"
#include "engine/Component.h"

#include <cstdint>

namespace engine {

namespace audio_detail {
struct SourceNode;
enum class Transport : std::uint8_t;
} // namespace audio_detail

class AudioSource : public Component {
public:
    AudioSource();
    ~AudioSource() override;

    const AudioClipPtr& Clip() const { return clip_; }
    // A different clip stops the source.
    void SetClip(AudioClipPtr clip);

    // 0 to 1.
    float Volume() const { return volume_; }
    void SetVolume(float volume);
    // Playback speed (and so pitch), 0 to 3.
    float Pitch() const { return pitch_; }
    void SetPitch(float pitch);
    bool Loop() const { return loop_; }
    void SetLoop(bool loop);
    // 0 (most important) to 256; beyond the mixer's voice limit the highest numbers go silent.
    int Priority() const { return priority_; }
    void SetPriority(int priority);
    bool Mute() const { return mute_; }
    void SetMute(bool mute);
    // Plays when the component is enabled.
    bool PlayOnAwake() const { return playOnAwake_; }
    void SetPlayOnAwake(bool play) { playOnAwake_ = play; }
    float SpatialBlend() const { return spatialBlend_; }
    void SetSpatialBlend(float blend);

    // Refused (logged) on a source that is not active and enabled; nothing without a clip.
    void Play();
    // Playing (IsPlaying) from now, heard after the delay.
    void PlayDelayed(float delaySeconds);
    // Plays a buffered clip once on top of whatever the source plays, at volume x volumeScale and
    // the source's pitch. Paused and stopped with the source; up to 8 at a time.
    void PlayOneShot(const AudioClipPtr& clip, float volumeScale = 1.0f);
    void Pause();
    void UnPause();
    void Stop();
    bool IsPlaying() const;
    bool IsPaused() const;

    // Seconds and frames of the clip; 0 without a clip.
    float Time() const;
    void SetTime(float seconds);
    int TimeSamples() const;
    void SetTimeSamples(int frames);

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    template <class F>
    void Command(F&& change);
    void SeekTo(double frames);
    void Release();
    bool Acknowledged() const;
    audio_detail::Transport CurrentTransport() const;
    double CurrentFrames() const;

    AudioClipPtr clip_;
    float volume_ = 1.0f;
    float pitch_ = 1.0f;
    float spatialBlend_ = 0.0f;
    int priority_ = 128;
    bool loop_ = false;
    bool mute_ = false;
    bool playOnAwake_ = true;

    audio_detail::SourceNode* node_ = nullptr;
    std::uint64_t generation_ = 0;
    audio_detail::Transport transport_{}; // as last asked (stopped)
    double frames_ = 0.0;                // as last asked
    bool startSet_ = false; // Play starts at startFrames_
    double startFrames_ = 0.0;
};

} // namespace engine
