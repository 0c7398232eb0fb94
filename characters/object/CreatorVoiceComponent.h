#pragma once
// The voice part of a creator character: a spoken sample with lip-sync channels for the voice
// reaction. Holds no catalogue reference.
#include "characters/items/VoiceSamplingBase.h"
#include "characters/object/CreatorBaseComponent.h"
#include "engine/Ref.h"

#include <functional>
#include <memory>
#include <string>

namespace qv {

class VoiceItem;
}
namespace engine {
class AudioSource;
}
namespace qv {

class CreatorVoiceComponent : public CreatorBaseComponent {
public:
    CreatorVoiceComponent(std::string id, CharacterObject* character, CharacterParts part, CCItem* item, std::string variationID);

    void Update() override { IsUpdated = true; }
    void Destroy() override;
    void Unload() override { *unloaded_ = true; }

    // Answers true once the sample is ready, false without a voice item or once unloaded.
    void PrepareVoice(std::function<void(bool)> callback);
    // Once, at the world origin.
    void PlayAudio();
    AnimationChannelListPtr GetLipClip() const;
    const std::shared_ptr<VoiceSamplingBase::VoiceInstance>& VoiceInstance() const { return voiceInstance_; }

private:
    std::shared_ptr<VoiceSamplingBase::VoiceInstance> voiceInstance_;
    std::string variationID_;
    engine::Ref<engine::AudioSource> player_;
    // Shared with a pending sample request, which may answer after the component is gone.
    std::shared_ptr<bool> unloaded_ = std::make_shared<bool>(false);
    std::shared_ptr<CreatorVoiceComponent*> self_ = std::make_shared<CreatorVoiceComponent*>(this);
};

} // namespace qv
