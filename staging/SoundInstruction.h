#pragma once
// A sound effect from the catalogue, or the WAV a user imported for it, played once from its
// index. Its presentation time is 0, so the playhead moves on at once while the sound track keeps
// the sound playing for its whole length in the background.
//
// An imported file that cannot be loaded leaves the instruction invalid (the track skips it) and
// is reported, rather than playing an empty clip.
#include "staging/ImportedAudioInstruction.h"

#include <cstdint>
#include <memory>
#include <string>

namespace qv {

class AudioSourceContainer;

class SoundInstruction : public ImportedAudioInstruction {
public:
    SoundInstruction() : ImportedAudioInstruction("SoundInstruction") {}

    void InitType() override;
    void Initialize(InstructionTrack* mainTrack, ManuscriptLoadState* loadState, IFileWrapper* fileWrapper,
                    AnimatorInstance* animator, AnimatorInstance* extrasAnimator, AnimatorInstance* dovinaAnimator) override;
    void InitializeParameters() override;
    void PlayAtTime(InstructionTrack* mainTrack, std::int32_t currentTimeMS, std::int32_t containerStartTimeMS) override;
    void StartPlaying(InstructionTrack* mainTrack, std::int32_t currentTimeMS, std::int32_t containerStartTimeMS,
                      CameraActionBase* previousAction, CameraActionBase* cameraAction) override;
    bool IsDonePlaying(std::int32_t playedMS) override { return playedMS >= timeToStopMS; }
    // Nothing to pose without a scene in force.
    void SetAnimationPreview(InstructionBase* sceneInForce, float previewTime) override;
    void SelectInternal(InstructionTrack* parentTrack, SelectionLayer layer, std::int32_t currentTimeMS,
                        std::int32_t relativeStartTimeMS) override;
    void OnDestroyed(bool destroyData, IFileWrapper* fileWrapper) override;
    void OnPlaybackStopped(InstructionTrack* mainTrack) override;
    bool IsValid(InstructionTrack* mainTrack) override;
    engine::Routine CheckMissingContent(engine::Json& missingContent) override;
    std::int32_t CalculatePresentationTimeMS(InstructionTrack* mainTrack) override;
    std::int32_t GetPlayLengthMS() override;
    std::vector<std::shared_ptr<AudioCurve>> GetAudioCurves(InstructionTrack* mainTrack) override;

    bool IsPlayingSound() const { return isPlayingSound; }
    const std::string& ResponseAnimation() const { return responeAnimation; }
    AudioSourceContainer* GetAudioSource() const { return audioSource; }

private:
    // The engine source that plays: the content's or the imported one.
    engine::AudioSource* PlayingSource() const;
    float SoundLength() const;
    void Play(float position);

    engine::Json Sound;
    bool isPlayingSound = false;
    std::int32_t timeToStopMS = 0;
    std::string responeAnimation = "neutral";
    // Owned by the shared content instance, which lives until this instruction releases it.
    AudioSourceContainer* audioSource = nullptr;
    engine::Ref<engine::Object> importedSoundObject;
    bool hasInstance = false;
};

} // namespace qv
