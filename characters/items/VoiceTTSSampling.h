#pragma once
// Samples a voice of the content catalogue through a speech job on a temporary object.
#include "characters/items/VoiceSamplingBase.h"
#include "content/VoiceContent.h"
#include "engine/Ref.h"

namespace qv {

class InstructionTrack;

class VoiceTTSSampling : public VoiceSamplingBase {
public:
    explicit VoiceTTSSampling(std::shared_ptr<VoiceContent> voice) : voiceContent(std::move(voice)) {}
    // A job still running goes with its object: it never calls back into a sampler that is gone.
    ~VoiceTTSSampling() override;

    void PrepareVoice(VoiceItem* parentItem, std::shared_ptr<const VoiceEffect> effect,
                      std::function<void(CCItem*)> onComplete) override;
    // The speech job's answer, on the main thread.
    void TTSCallback(InstructionTrack* mainTrack, AnimationChannelListPtr animationChannels, engine::AudioClipPtr audioClip,
                     const std::string& text);

    std::shared_ptr<VoiceContent> voiceContent;
    engine::Ref<engine::Object> temporaryVoiceObject;
};

} // namespace qv
