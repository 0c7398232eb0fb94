#pragma once
// One clip on one engine audio source, made by the music, sound and scene instances for their
// clips. It keeps the content node the clip came from so that a fresh copy of the clip can be
// decoded from it. Main thread only.
#include "content/AudioMetaData.h"
#include "engine/AudioClip.h"
#include "engine/Ref.h"

#include <functional>
#include <memory>

namespace engine {
class AudioSource;
class Component;
class Object;
} // namespace engine

namespace qv {

class EngineNodeBase;
class PlaybackTracking;

class AudioSourceContainer {
public:
    // Adds a source to parentGO that does not play on its own, with the settings' priority (truncated)
    // and pitch, the clip and the loop flag; keeps the settings' volume and the clip's length.
    AudioSourceContainer(engine::Object* parentGO, engine::Component* parentScript, EngineNodeBase* audioNode,
                         std::shared_ptr<AudioMetaData> audioData, engine::AudioClipPtr clip, bool loop);
    ~AudioSourceContainer();
    AudioSourceContainer(const AudioSourceContainer&) = delete;
    AudioSourceContainer& operator=(const AudioSourceContainer&) = delete;

    // Null once the source is gone.
    engine::AudioSource* GetAudioSource() const;
    const engine::AudioClipPtr& GetClip() const { return clip_; }
    EngineNodeBase* GetAudioNode() const { return audioNode_; }
    engine::Component* GetParentScript() const { return parentScript_.Get(); }
    const std::shared_ptr<AudioMetaData>& GetAudioData() const { return audioData_; }
    float GetVolume() const { return volume_; }
    float GetAudioLength() const { return audioLength_; }
    // The clip's sample rate; 0 without a clip.
    int GetFrequency() const;
    // A new, fully decoded copy of the clip from the audio node, owned by the caller; null without one.
    engine::AudioClipPtr LoadAudioData() const;
    // Removes the engine audio source when it still exists.
    void Destroy();

    // Plays from `time` seconds at the stored volume. A clip whose data was lost is rebuilt from
    // the audio node first. With onComplete, reports (whether it still plays) once the clip has
    // played to its end.
    void PlayAudio(float time, std::function<void(bool)> onComplete = nullptr);
    // Silences and pauses the source; the stored volume stays. No completion is reported.
    void StopAudio();
    // Sets the source's volume (when it still exists) and stores it.
    void SetVolume(float volume);
    bool IsPlayingAudio() const { return isPlaying_; }
    // The source's position in seconds; 0 and nothing once the source is gone.
    float GetAudioTime() const;
    void SetAudioTime(float time);
    // False when the source's clip is shorter than 0.05 s: its data is taken as lost and the clip
    // is rebuilt from the audio node when there is one.
    bool IsAudioAlive();

private:
    // Held weakly: the instance's objects may be destroyed before the container.
    engine::Ref<engine::Object> parentGO_;
    engine::Ref<engine::Component> parentScript_;
    EngineNodeBase* audioNode_ = nullptr;
    std::shared_ptr<AudioMetaData> audioData_;
    engine::AudioClipPtr clip_;
    engine::Ref<engine::AudioSource> audioSource_;
    float audioLength_ = 0.0f;
    float volume_ = 0.0f;
    bool isPlaying_ = false;
    engine::Ref<PlaybackTracking> tracker_;
};

} // namespace qv
