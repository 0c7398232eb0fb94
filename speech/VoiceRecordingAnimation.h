#pragma once
// The live lip sync of a voice recording: each filled phoneme buffer extends the lips of the
// actor's streamed "dialogue" clip by its span, converted with the ring's earlier phonemes as
// context; at the end the whole recording becomes the line's final lip-sync channels.
#include "animation/IAnimationChannel.h"
#include "contentfile/PhonemeContainer.h"
#include "engine/Ref.h"
#include "host/files/IFileHandle.h"
#include "speech/IFacialAnimation.h"
#include "speech/IFacialAnimationClip.h"
#include "speech/InternalBuffer.h"

#include <functional>
#include <memory>
#include <vector>

namespace qv {

class LipSyncData;

class VoiceRecordingAnimation {
public:
    using FinishedHandler = std::function<void(const AnimationChannelList& channels,
                                               const std::vector<PhonemeContainer>& phonemes,
                                               const FileHandlePtr& phonemesPath)>;

    // Milliseconds over which the streamed clip blends in.
    static constexpr std::int32_t TransitionMS = 500;

    VoiceRecordingAnimation(std::shared_ptr<IFacialAnimationClip> clip, engine::Ref<IFacialAnimation> animationTarget,
                            FileHandlePtr phonemesPath, FinishedHandler handler);
    ~VoiceRecordingAnimation();
    VoiceRecordingAnimation(const VoiceRecordingAnimation&) = delete;
    VoiceRecordingAnimation& operator=(const VoiceRecordingAnimation&) = delete;

    // The buffer-change handler: frontBuffer has just filled and its Next is the oldest of the ring.
    void UpdateAnimation(const InternalBuffer& frontBuffer);
    // The finished handler, with the complete buffer of the recording.
    void FinalizeAnimation(const InternalBuffer& completeBuffer);
    const std::shared_ptr<IFacialAnimationClip>& GetFacialAnimationClip() const { return streamedAnimationClip; }
    // Stops the streamed clip.
    void Destroy();
    void DebugBuffer(const InternalBuffer& /*buffer*/) {}

    const AnimationChannelList& StreamedLipsyncChannels() const { return streamedLipsyncChannels; }
    bool HasBegunAnimating() const { return hasBegunAnimating; }

private:
    // Fresh channels bound to a fresh converter.
    AnimationChannelList BindNewChannels();

    std::unique_ptr<LipSyncData> lipSyncer;
    engine::Ref<IFacialAnimation> animationTarget;
    std::shared_ptr<IFacialAnimationClip> streamedAnimationClip;
    AnimationChannelList streamedLipsyncChannels;
    bool hasBegunAnimating = false;
    FinishedHandler OnFinished;
    FileHandlePtr phonemesPath;
};

} // namespace qv
