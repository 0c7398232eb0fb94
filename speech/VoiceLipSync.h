#pragma once
// The lip-sync channels of a synthesized line: the seven channels of a face, bound to the lip-sync
// model with a voice kind's weights and fed the line's timed phonemes.
#include "contentfile/PhonemeContainer.h"
#include "engine/Routine.h"
#include "speech/TTSVoiceBase.h"

#include <functional>
#include <vector>

namespace qv {

class VoiceLipSync {
public:
    // Jaw and the four lip channels at weight 1; "Corner_In" and "I" as given.
    static AnimationChannelListPtr FromPhonemes(const std::vector<PhonemeContainer>& phonemes, float cornerInWeight,
                                                float iWeight);
    // The phonemes the microphone device finds in the WAV file, as channels with "Corner_In" at
    // 0.75; null when the device finds none, fails, does not answer in time or is not installed.
    // Waits one frame at a time for the device.
    static engine::Routine FromMicrophone(std::string wavPath, std::function<void(AnimationChannelListPtr)> onDone);
};

} // namespace qv
