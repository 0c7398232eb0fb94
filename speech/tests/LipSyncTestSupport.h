#pragma once
// Helpers of the lip-sync tests: a face's seven lip-sync channels and their keys.
#include "animation/AnimationUtilities.h"
#include "animation/MorphChannel.h"
#include "animation/RotationChannel.h"
#include "contentfile/PhonemeContainer.h"
#include "speech/LipSyncData.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qv::testing {

struct LipSyncFace {
    AnimationChannelList channels = AnimationUtilities::CreateLipsynchChannels(false);

    // Binds every channel under its own name, with the weight given for it (1 otherwise).
    void BindTo(LipSyncData& model, const std::map<std::string, float>& weights = {}) const {
        for (const auto& channel : channels) {
            const auto weight = weights.find(channel->GetChannelName());
            model.SetLipSyncChannel(channel->GetChannelName(), channel, weight != weights.end() ? weight->second : 1.0f);
        }
    }
    RotationChannel& Jaw() const { return dynamic_cast<RotationChannel&>(*channels[0]); }
    MorphChannel& Morph(const std::string& name) const {
        for (const auto& channel : channels) {
            if (channel->GetChannelName() == name) return dynamic_cast<MorphChannel&>(*channel);
        }
        throw std::out_of_range(name);
    }
    const std::vector<float>& Keys(const std::string& name) const { return Morph(name).GetKeyframes(); }
};

inline const std::vector<std::string>& MouthChannels() {
    static const std::vector<std::string> names = {"Corner_In",     "I",           "Lip_LowerUp",
                                                   "Lip_LowerDown", "Lip_UpperUp", "Lip_UpperDown"};
    return names;
}

inline PhonemeContainer Phone(float start, float end, std::optional<std::string> symbol) {
    return PhonemeContainer{start, end, std::move(symbol)};
}

// "hello, world" as the synthesizer gives it, with a trailing silence; about 1.2 s.
inline std::vector<PhonemeContainer> HelloWorld() {
    return {Phone(0.00f, 0.08f, "_"),   Phone(0.08f, 0.15f, "h"),  Phone(0.15f, 0.24f, "@"),
            Phone(0.24f, 0.31f, "l"),   Phone(0.31f, 0.47f, "oo"), Phone(0.47f, 0.55f, "w"),
            Phone(0.55f, 0.72f, "@@1"), Phone(0.72f, 0.79f, "l"),  Phone(0.79f, 0.90f, "d"),
            Phone(0.90f, 1.02f, "ei1"), Phone(1.02f, 1.09f, "m"),  Phone(1.09f, 1.20f, "sil")};
}

} // namespace qv::testing
