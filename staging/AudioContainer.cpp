/*
 * Starts, loops and fades one music part through coroutines run on its instruction. Play reaches
 * PlayAudio directly or by way of DelayedStart, and PlayAudio adds the fade-in and loop routines
 * as asked. Stop steers the running routines through flags in the shared State, which they read
 * when they next resume. Each routine holds its own StatePtr and so never touches the container
 * itself.
 */
#include "staging/AudioContainer.h"

#include "manuscript/InstructionBase.h"

#include "content/AudioSourceContainer.h"
#include "engine/Time.h"

namespace qv {

AudioContainer::AudioContainer(engine::Object* /*parentGO*/, InstructionBase* parentInstruction_,
                               AudioSourceContainer* audioSource, std::shared_ptr<AudioMetaData> audioData_,
                               float audioLength, float fadeTime, float volume)
    : parentInstruction(parentInstruction_), audioData(std::move(audioData_)), state(std::make_shared<State>()) {
    state->source = audioSource;
    state->audioLength = audioLength;
    state->fadeTime = fadeTime;
    state->volume = volume;
}

int AudioContainer::GetFrequency() const { return state->source ? state->source->GetFrequency() : 0; }

void AudioContainer::SetVolume(float volume) {
    if (state->source) state->source->SetVolume(volume);
}

void AudioContainer::Play(float time, float delay, bool fade, bool loop) {
    if (state->isFadingOut) {
        if (state->source) state->source->StopAudio();
        state->abortFade = true;
    }
    // Cleared before DelayedStart is created, because that routine tests the flag before its first
    // wait and would otherwise give up at once after an earlier Stop.
    state->stopAudio = false;
    InstructionBase* instruction = parentInstruction.Get();
    if (delay > 0.0f) {
        // Without an instruction nothing can run the wait, so a delayed start is dropped, while an
        // undelayed one still starts the source.
        if (instruction) instruction->StartRoutine(DelayedStart(state, parentInstruction, time, delay, fade, loop));
    } else {
        PlayAudio(state, instruction, time, fade, loop);
    }
}

void AudioContainer::Stop(bool fade) {
    state->stopAudio = true;
    // An earlier Play may have left this set; the fade started below has to find it false to stop
    // the source at its end.
    state->abortFade = false;
    state->isPlaying = false;
    if (!fade) {
        if (state->source) state->source->StopAudio();
        return;
    }
    state->isFadingOut = true;
    if (InstructionBase* instruction = parentInstruction.Get()) instruction->StartRoutine(FadeOut(state, state->fadeTime));
}

void AudioContainer::PlayAudio(const StatePtr& state, InstructionBase* instruction, float time, bool fade, bool loop) {
    state->isPlaying = true;
    if (state->source) state->source->PlayAudio(time);
    if (!instruction) return;
    if (fade) instruction->StartRoutine(FadeIn(state, state->fadeTime));
    if (loop) instruction->StartRoutine(Loop(state, state->audioLength));
}

engine::Routine AudioContainer::DelayedStart(StatePtr state, engine::Ref<InstructionBase> instruction, float time,
                                             float delay, bool fade, bool loop) {
    float elapsed = 0.0f;
    while (elapsed < delay && !state->stopAudio) {
        co_await engine::NextFrame{};
        elapsed += engine::Time::DeltaTime();
    }
    // Tested again because the loop also ends when Stop was called during the wait. The
    // instruction is looked up only now, as it may have gone meanwhile; PlayAudio then starts the
    // source without fade or loop.
    if (!state->stopAudio) PlayAudio(state, instruction.Get(), time, fade, loop);
}

engine::Routine AudioContainer::FadeIn(StatePtr state, float duration) {
    float v = 0.0f;
    while (state->source && state->source->GetVolume() < state->volume) {
        // With a duration of 2 s, a 0.02 s frame adds 0.01. A duration of zero adds 1 in one step
        // instead of dividing by zero.
        v += duration > 0.0f ? engine::Time::DeltaTime() / duration : 1.0f;
        state->source->SetVolume(v);
        co_await engine::NextFrame{};
    }
}

engine::Routine AudioContainer::FadeOut(StatePtr state, float duration) {
    // The starting volume is read once so that the fall is linear: from 0.8 over 2 s, each 0.02 s
    // frame takes off 0.008.
    const float start = state->source ? state->source->GetVolume() : 0.0f;
    while (state->source && state->source->GetVolume() > 0.0f) {
        const float step = duration > 0.0f ? start * engine::Time::DeltaTime() / duration : start;
        state->source->SetVolume(state->source->GetVolume() - step);
        co_await engine::NextFrame{};
    }
    if (state->source && !state->abortFade) state->source->StopAudio();
    state->abortFade = false;
}

engine::Routine AudioContainer::Loop(StatePtr state, float loopDuration) {
    while (state->isPlaying) {
        // Checked once a frame, so the jump back comes on the first frame at or past the loop
        // length.
        if (state->source && state->source->GetAudioTime() >= loopDuration) state->source->SetAudioTime(0.0f);
        co_await engine::NextFrame{};
    }
}

} // namespace qv
