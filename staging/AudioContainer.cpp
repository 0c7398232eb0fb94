#include "staging/AudioContainer.h"

#include "content/AudioSourceContainer.h"

#include "engine/AudioSource.h"
#include "engine/Component.h"
#include "engine/Time.h"

#include <algorithm>

namespace qv {

AudioContainer::AudioContainer(engine::Component* parent, AudioSourceContainer* audioSource, AudioMetaData data,
                               float length, float fade, float targetVolume)
    : parentInstruction(parent),
      audioData(std::move(data)),
      audioLength(length),
      volume(targetVolume),
      fadeTime(fade),
      source_(audioSource),
      sourceVolume(audioSource ? audioSource->GetVolume() : 0.0f),
      self(std::make_shared<AudioContainer*>(this)) {}

engine::AudioSource* AudioContainer::Engine() const { return source_ ? source_->GetAudioSource() : nullptr; }

int AudioContainer::GetFrequency() const { return source_ ? source_->GetFrequency() : 0; }

void AudioContainer::SetVolume(float value) {
    sourceVolume = value;
    if (engine::AudioSource* s = Engine()) s->SetVolume(value);
}

void AudioContainer::SourcePlay(float time) {
    engine::AudioSource* s = Engine();
    if (!s) return;
    s->Stop();
    s->SetVolume(sourceVolume);
    s->SetTime(time);
    s->Play();
}

void AudioContainer::SourceStop() {
    if (engine::AudioSource* s = Engine()) {
        s->SetVolume(0.0f);
        s->Pause();
    }
}

void AudioContainer::Play(float time, float delay, bool fade, bool loop) {
    if (isFadingOut) {
        SourceStop();
        abortFade = true;
    }
    stopAudio = false;
    engine::Component* parent = parentInstruction.Get();
    if (delay > 0.0f && parent) {
        parent->StartRoutine(DelayedStart(time, delay, fade, loop));
    } else {
        PlayAudio(time, fade, loop);
    }
}

engine::Routine AudioContainer::DelayedStart(float time, float delay, bool fade, bool loop) {
    std::weak_ptr<AudioContainer*> weak = self;
    float elapsed = 0.0f;
    for (;;) {
        auto alive = weak.lock();
        if (!alive) co_return;
        AudioContainer* c = *alive;
        if (elapsed >= delay || c->stopAudio) {
            if (!c->stopAudio) c->PlayAudio(time, fade, loop);
            co_return;
        }
        elapsed += engine::Time::DeltaTime();
        co_await engine::NextFrame{};
    }
}

void AudioContainer::PlayAudio(float time, bool fade, bool loop) {
    isPlaying = true;
    SourcePlay(time);
    engine::Component* parent = parentInstruction.Get();
    if (!parent) return;
    if (fade) parent->StartRoutine(FadeIn(fadeTime));
    if (loop) parent->StartRoutine(LoopAt(audioLength));
}

engine::Routine AudioContainer::FadeIn(float duration) {
    std::weak_ptr<AudioContainer*> weak = self;
    float v = 0.0f;
    for (;;) {
        auto alive = weak.lock();
        if (!alive) co_return;
        AudioContainer* c = *alive;
        if (!c->Engine() || c->sourceVolume >= c->volume) co_return;
        // Up to the target, never past it.
        v = std::min(v + engine::Time::DeltaTime() / duration, c->volume);
        c->SetVolume(v);
        co_await engine::NextFrame{};
    }
}

engine::Routine AudioContainer::LoopAt(float loopDuration) {
    std::weak_ptr<AudioContainer*> weak = self;
    for (;;) {
        auto alive = weak.lock();
        if (!alive || !(*alive)->isPlaying) co_return;
        if (engine::AudioSource* s = (*alive)->Engine(); s && s->Time() >= loopDuration) s->SetTime(0.0f);
        co_await engine::NextFrame{};
    }
}

void AudioContainer::Stop(bool fade) {
    stopAudio = true;
    abortFade = false;
    isPlaying = false;
    engine::Component* parent = parentInstruction.Get();
    if (!fade || !parent) {
        SourceStop();
        return;
    }
    isFadingOut = true;
    parent->StartRoutine(FadeOut(fadeTime));
}

engine::Routine AudioContainer::FadeOut(float duration) {
    std::weak_ptr<AudioContainer*> weak = self;
    float start = -1.0f;
    for (;;) {
        auto alive = weak.lock();
        if (!alive) co_return;
        AudioContainer* c = *alive;
        if (start < 0.0f) start = c->sourceVolume;
        if (c->Engine() && c->sourceVolume > 0.0f) {
            c->SetVolume(c->sourceVolume - start * engine::Time::DeltaTime() / duration);
            co_await engine::NextFrame{};
            continue;
        }
        if (c->Engine() && !c->abortFade) c->SourceStop();
        c->abortFade = false;
        co_return;
    }
}

} // namespace qv
