#pragma once
// One part of a music piece (its intro or its loop) on an audio source of the content instance:
// a start after a delay, a fade-in and fade-out over fadeTime seconds, and looping at the part's
// musical length rather than the clip's own. The delays, fades and loops are routines of the
// owning instruction, advanced by the engine's frame time. Main thread only.
#include "content/AudioMetaData.h"

#include "engine/Ref.h"
#include "engine/Routine.h"

#include <memory>

namespace engine {
class AudioSource;
class Component;
} // namespace engine

namespace qv {

class AudioSourceContainer;

class AudioContainer {
public:
    AudioContainer(engine::Component* parentInstruction, AudioSourceContainer* audioSource, AudioMetaData audioData,
                   float audioLength, float fadeTime, float volume);
    AudioContainer(const AudioContainer&) = delete;
    AudioContainer& operator=(const AudioContainer&) = delete;

    void Play(float time, float delay, bool fade, bool loop);
    void Stop(bool fade);
    // The source's volume; the container's own target volume stays as constructed.
    void SetVolume(float volume);
    float GetAudioLength() const { return audioLength; }
    int GetFrequency() const;
    void Destroy() {}

    AudioSourceContainer* source() const { return source_; }
    const AudioMetaData& GetAudioData() const { return audioData; }
    bool IsPlaying() const { return isPlaying; }
    bool IsFadingOut() const { return isFadingOut; }
    float TargetVolume() const { return volume; }
    // The volume last given to the source (what the fades read and write).
    float SourceVolume() const { return sourceVolume; }

private:
    engine::AudioSource* Engine() const;
    void PlayAudio(float time, bool fade, bool loop);
    void SourcePlay(float time);
    void SourceStop();
    engine::Routine DelayedStart(float time, float delay, bool fade, bool loop);
    engine::Routine FadeIn(float duration);
    engine::Routine FadeOut(float duration);
    engine::Routine LoopAt(float loopDuration);

    engine::Ref<engine::Component> parentInstruction;
    AudioMetaData audioData;
    float audioLength = 0.0f;
    float volume = 0.0f;
    float fadeTime = 1.0f;
    bool isFadingOut = false;
    bool abortFade = false;
    bool isPlaying = false;
    bool stopAudio = false;
    AudioSourceContainer* source_ = nullptr;
    float sourceVolume = 0.0f;
    // Routines hold the container through this, so a routine outliving it does nothing.
    std::shared_ptr<AudioContainer*> self;
};

} // namespace qv
