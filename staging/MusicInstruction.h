#pragma once
// Music from its index onward: a piece of the catalogue (an optional intro, then a loop at its
// musical length) or the WAV a user imported for it. Its presentation time is 0, so the playhead
// moves on at once while the music plays on under the following indexes; it ends when the next
// music instruction starts (fading out when that one plays another piece) or playback stops.
//
// An imported file that cannot be loaded leaves the instruction invalid and is reported.
#include "staging/AudioContainer.h"
#include "staging/ImportedAudioInstruction.h"

#include <cstdint>
#include <memory>
#include <string>

namespace qv {

class MusicInstruction : public ImportedAudioInstruction {
public:
    MusicInstruction() : ImportedAudioInstruction("MusicInstruction") {}

    static constexpr float FADE_SECONDS = 1.0f;

    // (BeatsPerBar x Bars + ExtraBeats) / BeatsPerMinute x 60 seconds; the clip's own length
    // when the metadata has no tempo.
    static float MusicalLength(const AudioMetaData& data, float clipLength);

    void InitType() override;
    void Initialize(InstructionTrack* mainTrack, ManuscriptLoadState* loadState, IFileWrapper* fileWrapper,
                    AnimatorInstance* animator, AnimatorInstance* extrasAnimator, AnimatorInstance* dovinaAnimator) override;
    void InitializeParameters() override;
    void PlayAtTime(InstructionTrack* mainTrack, std::int32_t currentTimeMS, std::int32_t containerStartTimeMS) override;
    void UnselectActivePlaying(InstructionBase* playsNext) override;
    void StartPlaying(InstructionTrack* mainTrack, std::int32_t currentTimeMS, std::int32_t containerStartTimeMS,
                      CameraActionBase* previousAction, CameraActionBase* cameraAction) override;
    bool IsDonePlaying(std::int32_t playedMS) override { return playedMS >= timeToStopMS; }
    // Nothing to pose without a scene in force.
    void SetAnimationPreview(InstructionBase* sceneInForce, float previewTime) override;
    void SelectInternal(InstructionTrack* parentTrack, SelectionLayer layer, std::int32_t currentTimeMS,
                        std::int32_t relativeStartTimeMS) override;
    void OnDestroyed(bool destroyData, IFileWrapper* fileWrapper) override;
    void OnPlaybackStopped(InstructionTrack* /*mainTrack*/) override { FadeOutMusic(false); }
    bool IsValid(InstructionTrack* mainTrack) override { return mainTrack && hasContentInstance; }
    engine::Routine CheckMissingContent(engine::Json& missingContent) override;
    std::int32_t CalculatePresentationTimeMS(InstructionTrack* mainTrack) override;
    std::vector<std::shared_ptr<AudioCurve>> GetAudioCurves(InstructionTrack* mainTrack) override;

    void FadeOutMusic(bool fade);

    bool IsPlayingMusic() const { return isPlayingMusic; }
    AudioContainer* IntroContainer() const { return introContainer.get(); }
    AudioContainer* LoopContainer() const { return loopContainer.get(); }
    std::string MusicId() const;

private:
    void OnImportedAudioRead(bool loaded) override { hasContentInstance = loaded; }

    engine::Json Music;
    std::int32_t timeToStopMS = 0;
    std::string animationToPlay = "idle";
    bool isPlayingMusic = false;
    bool hasContentInstance = false;
    std::unique_ptr<AudioContainer> introContainer;
    std::unique_ptr<AudioContainer> loopContainer;
    engine::Ref<engine::Object> importedAudioObject;
    bool countedInstance = false;
};

} // namespace qv
