/*
 * Turns timed phonemes into lip-sync channels, either from a list at hand or from one the
 * microphone device extracts from a WAV file. The second way waits frame by frame, then goes
 * through the first. The device callback and the waiting routine share only the answer on the
 * heap, and onDone, when set, is called once, with or without a result.
 */
#include "speech/VoiceLipSync.h"

#include "animation/AnimationUtilities.h"
#include "engine/Log.h"
#include "host/startup/MicrophoneService.h"
#include "host/files/NormalFileHandle.h"
#include "speech/InternalBuffer.h"
#include "speech/LipSyncData.h"
#include "speech/PendingAnswer.h"

#include <chrono>
#include <optional>

namespace qv {

AnimationChannelListPtr VoiceLipSync::FromPhonemes(const std::vector<PhonemeContainer>& phonemes, float cornerInWeight,
                                                   float iWeight) {
    auto channels = std::make_shared<AnimationChannelList>(AnimationUtilities::CreateLipsynchChannels(false));
    LipSyncData model;
    for (const auto& channel : *channels) {
        const std::string& name = channel->GetChannelName();
        const float weight = name == "Corner_In" ? cornerInWeight : name == "I" ? iWeight : 1.0f;
        // The model is a local bound to the very channels that are returned, so they carry the
        // result after it is gone.
        model.SetLipSyncChannel(name, channel, weight);
    }
    model.StreamedTextToSpeech(phonemes, 0.0f);
    return channels;
}

engine::Routine VoiceLipSync::FromMicrophone(std::string wavPath, std::function<void(AnimationChannelListPtr)> onDone) {
    IMicrophoneDevice* device = MicrophoneService::Device();
    if (device == nullptr) {
        engine::Log::Error("Phoneme analysis: no microphone device is installed");
        if (onDone) onDone(nullptr);
        co_return;
    }
    // (phonemes, success), or nothing until the device has answered.
    auto answer = std::make_shared<std::optional<std::pair<std::vector<PhonemeContainer>, bool>>>();
    // The callback holds its own share of the answer, so one that comes after the deadline still
    // writes to live memory. The phonemes are copied out, and the buffer is not used after the
    // callback returns.
    device->CalculatePhonemesFromWav(std::make_shared<NormalFileHandle>(wavPath), [answer](const InternalBuffer* buffer,
                                                                                          bool success) {
        *answer = std::make_pair(buffer != nullptr ? buffer->GetBufferData() : std::vector<PhonemeContainer>{},
                                 success && buffer != nullptr);
    });
    // A steady clock keeps the limit right when the system time is changed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(VoiceCallbackTimeout::Seconds);
    while (!answer->has_value() && std::chrono::steady_clock::now() < deadline) co_await engine::NextFrame{};
    AnimationChannelListPtr channels;
    if (!answer->has_value()) {
        engine::Log::Error("Phoneme analysis: the microphone device did not answer for " + wavPath);
    } else if ((*answer)->second && !(*answer)->first.empty()) {
        // A failure or an empty list leaves channels null, without a log line here.
        channels = FromPhonemes((*answer)->first, 0.75f, 1.0f);
    }
    if (onDone) onDone(std::move(channels));
}

} // namespace qv
