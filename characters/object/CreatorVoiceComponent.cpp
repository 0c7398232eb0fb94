/*
 * Fetches a voice sample through the catalogue, plays it and hands out its lip-sync channels.
 * PrepareVoice has to succeed first, as it fills the voiceInstance_ that PlayAudio and GetLipClip
 * read; until then one does nothing and the other returns null.
 */
#include "characters/object/CreatorVoiceComponent.h"

#include "characters/items/CharacterItemManager.h"
#include "characters/items/VoiceItem.h"
#include "characters/object/CharacterObject.h"
#include "engine/AudioSource.h"
#include "engine/Object.h"
#include "engine/Scene.h"

namespace qv {

CreatorVoiceComponent::CreatorVoiceComponent(std::string itemId, CharacterObject* owner, CharacterParts itemPart, CCItem* item,
                                             std::string variationID)
    : CreatorBaseComponent(std::move(itemId), owner, itemPart, nullptr), variationID_(std::move(variationID)) {
    (void)item;
    // A voice is valid in creator mode only, so a bake gets none; the item itself is not used.
    valid = character && character->UpdateMode() == UpdateCharacterMode::CreatorMode;
}

void CreatorVoiceComponent::PrepareVoice(std::function<void(bool)> callback) {
    CharacterItemManager* catalogue = Catalogue();
    auto* voice = catalogue ? dynamic_cast<VoiceItem*>(catalogue->GetContentData(id)) : nullptr;
    if (!voice || *unloaded_) {
        if (callback) callback(false);
        return;
    }
    // self_ is owned by the component alone, so the weak pointer expires with it, while the shared
    // unloaded flag stays readable. A late answer then reports false instead of writing to a dead
    // object.
    std::weak_ptr<CreatorVoiceComponent*> weak = self_;
    const std::string voiceId = id;
    voice->PrepareVoice(variationID_, [weak, unloaded = unloaded_, callback, catalogue = engine::Ref<CharacterItemManager>(catalogue),
                                       voiceId](CCItem*) {
        const auto self = weak.lock();
        if (!self || *unloaded) {
            if (callback) callback(false);
            return;
        }
        CharacterItemManager* items = catalogue.Get();
        // The item is looked up again by id, as it may have left the catalogue while the request
        // was pending.
        auto* answered = items ? dynamic_cast<VoiceItem*>(items->GetContentData(voiceId)) : nullptr;
        (*self)->voiceInstance_ = answered ? answered->GetVoiceInstance() : nullptr;
        if (callback) callback((*self)->voiceInstance_ != nullptr);
    });
}

void CreatorVoiceComponent::PlayAudio() {
    if (!voiceInstance_ || !voiceInstance_->GetAudio()) return;
    CharacterItemManager* catalogue = Catalogue();
    // One audio source is made on first play and reused until Destroy removes it.
    if (!player_.Get() && catalogue) {
        player_ = catalogue->GetScene().CreateObject("One shot audio")->AddComponent<engine::AudioSource>();
    }
    if (engine::AudioSource* source = player_.Get()) source->PlayOneShot(voiceInstance_->GetAudio());
}

AnimationChannelListPtr CreatorVoiceComponent::GetLipClip() const {
    return voiceInstance_ ? voiceInstance_->GetLipSyncData() : nullptr;
}

void CreatorVoiceComponent::Destroy() {
    if (engine::AudioSource* source = player_.Get()) source->GetScene().Destroy(&source->GetObject());
    if (voiceInstance_) voiceInstance_->Destroy();
    voiceInstance_.reset();
}

} // namespace qv
