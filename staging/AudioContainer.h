#pragma once
// One music part (intro or loop) over an audio source container: a start after a delay, fades in
// and out over fadeTime seconds, and looping at a musical length that may be shorter than the
// clip. Its delays and fades are routines of its instruction and advance by the frame time.
// Main thread only.
#include "content/AudioMetaData.h"
#include "engine/Ref.h"
#include "engine/Routine.h"

#include <memory>

namespace engine {
class Object;
}

namespace qv {

class AudioSourceContainer;
class InstructionBase;

class AudioContainer {
public:
    // parentGO is not kept. The source must outlive the instruction's routines.
    AudioContainer(engine::Object* parentGO, InstructionBase* parentInstruction, AudioSourceContainer* audioSource,
                   std::shared_ptr<AudioMetaData> audioData, float audioLength, float fadeTime, float volume);

    // Plays from `time` seconds after `delay` seconds, fading in and looping when asked. During a
    // fade-out the source is stopped first, and that fade no longer stops it at its end.
    void Play(float time, float delay, bool fade, bool loop);
    // A pending delayed start is cancelled.
    void Stop(bool fade);
    // The source's volume; the container's own target volume stays.
    void SetVolume(float volume);
    float GetAudioLength() const { return state->audioLength; }
    int GetFrequency() const;
    void Destroy() {}
    AudioSourceContainer* source() const { return state->source; }
    const std::shared_ptr<AudioMetaData>& GetAudioData() const { return audioData; }
    float GetTargetVolume() const { return state->volume; }
    bool IsPlaying() const { return state->isPlaying; }
    bool IsFadingOut() const { return state->isFadingOut; }

private:
    // Shared with the routines, which may outlast the container.
    struct State {
        AudioSourceContainer* source = nullptr;
        float audioLength = 0.0f;
        float volume = 1.0f;
        float fadeTime = 1.0f;
        bool isFadingOut = false;
        bool abortFade = false;
        bool isPlaying = false;
        bool stopAudio = false;
    };
    using StatePtr = std::shared_ptr<State>;

    static void PlayAudio(const StatePtr& state, InstructionBase* instruction, float time, bool fade, bool loop);
    static engine::Routine DelayedStart(StatePtr state, engine::Ref<InstructionBase> instruction, float time, float delay,
                                        bool fade, bool loop);
    static engine::Routine FadeIn(StatePtr state, float duration);
    static engine::Routine FadeOut(StatePtr state, float duration);
    static engine::Routine Loop(StatePtr state, float loopDuration);

    engine::Ref<InstructionBase> parentInstruction;
    std::shared_ptr<AudioMetaData> audioData;
    StatePtr state;
};

} // namespace qv
