/*
 * Drives an actor's lips while a voice is being recorded, then produces the final channels. The
 * constructor puts one set of channels in the streamed clip and binds the converter to the same
 * set, so updates reach the clip without adding channels again. Finalizing swaps in a new
 * converter with new channels, so later updates would no longer reach the clip; Destroy stops it.
 */
#include "speech/VoiceRecordingAnimation.h"

#include "animation/AnimationUtilities.h"
#include "speech/LipSyncData.h"

namespace qv {

VoiceRecordingAnimation::VoiceRecordingAnimation(std::shared_ptr<IFacialAnimationClip> clip,
                                                 engine::Ref<IFacialAnimation> target, FileHandlePtr phonemes,
                                                 FinishedHandler handler)
    : animationTarget(target), streamedAnimationClip(std::move(clip)), OnFinished(std::move(handler)),
      phonemesPath(std::move(phonemes)) {
    streamedLipsyncChannels = BindNewChannels();
    if (streamedAnimationClip) {
        for (const auto& channel : streamedLipsyncChannels) streamedAnimationClip->AddAnimationChannel(channel);
    }
}

// Defined here because the header only declares LipSyncData, and unique_ptr needs the full type to
// delete it.
VoiceRecordingAnimation::~VoiceRecordingAnimation() = default;

AnimationChannelList VoiceRecordingAnimation::BindNewChannels() {
    lipSyncer = std::make_unique<LipSyncData>();
    AnimationChannelList channels = AnimationUtilities::CreateLipsynchChannels(true);
    for (const auto& channel : channels) lipSyncer->SetLipSyncChannel(channel->GetChannelName(), channel, 1.0f);
    return channels;
}

void VoiceRecordingAnimation::UpdateAnimation(const InternalBuffer& frontBuffer) {
    std::vector<PhonemeContainer> window;
    float windowLength = 0.0f;
    // Starts at the oldest buffer, or at the front one when it has no next.
    const InternalBuffer* buffer = frontBuffer.GetNextBuffer() != nullptr ? frontBuffer.GetNextBuffer() : &frontBuffer;
    const float origin = buffer->GetBufferData().empty() ? frontBuffer.FirstStartTime() : buffer->GetBufferData().front().Start;
    // The ring is a cycle through the front buffer; the bound guards a broken one.
    for (int guard = 0; guard < 1024; ++guard) {
        for (PhonemeContainer phoneme : buffer->GetBufferData()) {
            phoneme.Start -= origin;
            phoneme.End -= origin;
            window.push_back(std::move(phoneme));
        }
        windowLength += buffer->CurrentBufferLength();
        if (buffer == &frontBuffer || buffer->GetNextBuffer() == nullptr) break;
        buffer = buffer->GetNextBuffer();
    }
    // The second argument is where the newest buffer begins in the window: three buffers of length
    // 1 give 3 - 1 = 2, and what lies before 2 serves as context.
    lipSyncer->StreamedTextToSpeech(window, windowLength - frontBuffer.CurrentBufferLength());
    if (!hasBegunAnimating) {
        if (IFacialAnimation* target = animationTarget.Get(); target != nullptr && streamedAnimationClip) {
            target->PlayFacialAnimation(streamedAnimationClip, true, TransitionMS, 0);
        }
        // Set even without a target or clip, so playing is tried once and not again until Destroy
        // clears the flag.
        hasBegunAnimating = true;
    }
}

void VoiceRecordingAnimation::FinalizeAnimation(const InternalBuffer& completeBuffer) {
    AnimationChannelList channels = BindNewChannels();
    lipSyncer->StreamedTextToSpeech(completeBuffer.GetBufferData(), 0.0f);
    if (OnFinished) OnFinished(channels, completeBuffer.GetBufferData(), phonemesPath);
}

void VoiceRecordingAnimation::Destroy() {
    if (IFacialAnimation* target = animationTarget.Get(); target != nullptr && streamedAnimationClip) {
        target->StopFacialAnimation(streamedAnimationClip);
    }
    hasBegunAnimating = false;
}

} // namespace qv
