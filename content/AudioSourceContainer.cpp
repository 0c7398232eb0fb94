/*
 * Plays one clip through an engine audio source that the constructor adds to the parent object,
 * together with a tracker component that follows playback for the completion callback. Both are
 * held weakly, so the methods look them up again and do less once they are gone. PlayAudio stops
 * an earlier run, lets IsAudioAlive renew lost clip data and then starts the source; StopAudio
 * mutes and pauses it and ends the tracking.
 */
#include "content/AudioSourceContainer.h"

#include "content/PlaybackTracking.h"
#include "contentfile/EngineAudioNode.h"
#include "engine/AudioSource.h"
#include "engine/Scene.h"

namespace qv {

AudioSourceContainer::AudioSourceContainer(engine::Object* parentGO, engine::Component* parentScript,
                                           EngineNodeBase* audioNode, std::shared_ptr<AudioMetaData> audioData,
                                           engine::AudioClipPtr clip, bool loop)
    : parentGO_(parentGO),
      parentScript_(parentScript),
      audioNode_(audioNode),
      audioData_(std::move(audioData)),
      clip_(std::move(clip)) {
    // Without settings, the defaults of AudioMetaData supply the priority, pitch and volume.
    const AudioMetaData settings = audioData_ ? *audioData_ : AudioMetaData{};
    engine::AudioSource* source = parentGO ? parentGO->AddComponent<engine::AudioSource>() : nullptr;
    if (source) {
        source->SetPlayOnAwake(false);
        source->SetPriority(static_cast<int>(settings.Priority));
        source->SetPitch(settings.Pitch);
        source->SetClip(clip_);
        source->SetLoop(loop);
    }
    audioSource_ = source;
    audioLength_ = clip_ ? clip_->Length() : 0.0f;
    volume_ = settings.Volume;
    if (parentGO) {
        PlaybackTracking* tracker = parentGO->AddComponent<PlaybackTracking>();
        tracker->SetAudioSource(this);
        tracker_ = tracker;
    }
}

AudioSourceContainer::~AudioSourceContainer() {
    // The tracker belongs to the parent object and can outlive this container, so it must drop its
    // pointer back here before that pointer dangles.
    if (PlaybackTracking* tracker = tracker_.Get()) {
        tracker->StopTracking();
        tracker->SetAudioSource(nullptr);
    }
}

engine::AudioSource* AudioSourceContainer::GetAudioSource() const {
    return audioSource_.Get();
}

int AudioSourceContainer::GetFrequency() const { return clip_ ? clip_->Frequency() : 0; }

engine::AudioClipPtr AudioSourceContainer::LoadAudioData() const {
    auto* node = dynamic_cast<EngineAudioNode*>(audioNode_);
    return node ? node->LoadAudioClip() : nullptr;
}

void AudioSourceContainer::PlayAudio(float time, std::function<void(bool)> onComplete) {
    if (isPlaying_) StopAudio();
    // Called for its side effect of renewing a lost clip; the result is ignored because it is
    // false even after a successful rebuild.
    IsAudioAlive();
    engine::AudioSource* source = GetAudioSource();
    if (!source) return;
    if (source->IsPlaying()) source->Pause();
    // StopAudio leaves the source at volume 0, so a restart would be silent without this.
    source->SetVolume(volume_);
    source->SetTime(time);
    source->Play();
    isPlaying_ = true;
    if (onComplete) {
        if (PlaybackTracking* tracker = tracker_.Get()) tracker->StartTracking(time, std::move(onComplete));
    }
}

void AudioSourceContainer::StopAudio() {
    if (engine::AudioSource* source = GetAudioSource(); source && source->IsPlaying()) {
        source->SetVolume(0.0f);
        source->Pause();
    }
    isPlaying_ = false;
    if (PlaybackTracking* tracker = tracker_.Get()) tracker->StopTracking();
}

void AudioSourceContainer::SetVolume(float volume) {
    if (engine::AudioSource* source = GetAudioSource()) source->SetVolume(volume);
    volume_ = volume;
}

float AudioSourceContainer::GetAudioTime() const {
    engine::AudioSource* source = GetAudioSource();
    return source ? source->Time() : 0.0f;
}

void AudioSourceContainer::SetAudioTime(float time) {
    if (engine::AudioSource* source = GetAudioSource()) source->SetTime(time);
}

bool AudioSourceContainer::IsAudioAlive() {
    engine::AudioSource* source = GetAudioSource();
    if (!source) return false;
    const engine::AudioClipPtr& current = source->Clip();
    // A clip of 0.04 s fails this test and one of 0.05 s passes. After a rebuild the call still
    // returns false; the new clip is measured at the next call.
    if (current && current->Length() >= 0.05f) return true;
    if (auto* node = dynamic_cast<EngineAudioNode*>(audioNode_)) {
        node->Reconstruct();
        source->SetClip(node->GetAudioClip());
    }
    return false;
}

void AudioSourceContainer::Destroy() {
    if (engine::AudioSource* source = GetAudioSource()) source->GetObject().GetScene().DestroyImmediate(source);
    audioSource_ = nullptr;
}

} // namespace qv
