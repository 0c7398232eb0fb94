#pragma once
// Speaks a voice item's sample sentence with one of its effects and keeps the last sample.
#include "engine/AudioClip.h"
#include "speech/TTSVoiceBase.h"
#include "content/VoiceEffect.h"

#include <functional>
#include <memory>

namespace qv {

class CCItem;
class VoiceItem;

class VoiceSamplingBase {
public:
    // One prepared sample: its sound and its lip-sync channels.
    class VoiceInstance {
    public:
        VoiceInstance(engine::AudioClipPtr clip, AnimationChannelListPtr channels)
            : audio(std::move(clip)), animationChannels(std::move(channels)) {}
        const engine::AudioClipPtr& GetAudio() const { return audio; }
        const AnimationChannelListPtr& GetLipSyncData() const { return animationChannels; }
        void Destroy() {
            audio.reset();
            animationChannels.reset();
        }
        engine::AudioClipPtr audio;
        AnimationChannelListPtr animationChannels;
    };

    virtual ~VoiceSamplingBase() = default;
    virtual void PrepareVoice(VoiceItem* parentItem, std::shared_ptr<const VoiceEffect> effect,
                              std::function<void(CCItem*)> onComplete) = 0;
    std::shared_ptr<VoiceInstance> GetVoiceInstance() const { return voiceInstance; }

protected:
    VoiceItem* parentItem = nullptr;
    std::function<void(CCItem*)> onComplete;
    std::shared_ptr<VoiceInstance> voiceInstance;
};

} // namespace qv
