#include "content/AudioSourceContainer.h"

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
    const AudioMetaData settings = audioData_ ? *audioData_ : AudioMetaData{};
    if (parentGO_) {
        audioSource_ = parentGO_->AddComponent<engine::AudioSource>();
        audioSource_->SetPlayOnAwake(false);
        audioSource_->SetPriority(static_cast<int>(settings.Priority));
        audioSource_->SetPitch(settings.Pitch);
        audioSource_->SetClip(clip_);
        audioSource_->SetLoop(loop);
    }
    audioLength_ = clip_ ? clip_->Length() : 0.0f;
    volume_ = settings.Volume;
}

engine::AudioSource* AudioSourceContainer::GetAudioSource() const {
    return audioSource_ && !audioSource_->IsDestroyed() ? audioSource_ : nullptr;
}

int AudioSourceContainer::GetFrequency() const { return clip_ ? clip_->Frequency() : 0; }

engine::AudioClipPtr AudioSourceContainer::LoadAudioData() const {
    auto* node = dynamic_cast<EngineAudioNode*>(audioNode_);
    return node ? node->LoadAudioClip() : nullptr;
}

void AudioSourceContainer::Destroy() {
    if (engine::AudioSource* source = GetAudioSource()) source->GetObject().GetScene().DestroyImmediate(source);
    audioSource_ = nullptr;
}

} // namespace qv
