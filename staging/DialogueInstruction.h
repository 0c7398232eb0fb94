#pragma once
// One line of a film: an actor of the scene in force speaks a text with an expression, in
// synthesised speech or in the user's own recording. While it plays the speaker performs the
// expression with lip sync on its face, the other actor listens, both look at each other (or
// where the scene says), the extras look at the speaker and the subtitles show. Its length comes
// from the speech. Instruction type "dialogue", in the dialogue track.
#include "manuscript/InstructionBase.h"
#include "manuscript/InstructionKindRegistry.h"

#include "engine/AudioClip.h"
#include "engine/Json.h"
#include "engine/Ref.h"
#include "host/screen/AspectRatio.h"
#include "speech/ISoXPipeline.h"
#include "content/VoiceEffect.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class AudioSource;
class Object;
} // namespace engine

namespace qv {

class ActorData;
class ISceneInForce;
class TTSObject;
class VoiceContent;
class FacialAnimationClip;
class VoiceRecordingAnimation;

class DialogueInstruction : public InstructionBase {
public:
    static constexpr const char* TYPE = "dialogue";
    static constexpr const char* CLASS_NAME = "DialogueInstruction";
    static constexpr const char* SOUND_OBJECT_NAME = "DialogueSound";
    // A recorded line plays this much longer than the same clip synthesised.
    static constexpr std::int32_t RECORDING_EXTRA_MS = 200;
    static constexpr std::int32_t MAX_RECORD_LENGTH = 600000;
    // The mix-down places a line's speech this late after its start, and ends it this late after
    // the speech.
    static constexpr std::int32_t CURVE_START_DELAY_MS = 175;
    static constexpr std::int32_t CURVE_END_DELAY_MS = 159;

    static void RegisterKind(InstructionKindRegistry& registry);

    CameraDataList GetDefaultCameraData(InstructionTrack* mainTrack) override;
    std::shared_ptr<CameraOptions> GetCameraOptions(InstructionTrack* mainTrack) override;
    engine::Json GetDefaultCameraAction() override;
    float GetDefaultVolume() override { return defaultVolume; }
    void CalculateSubtitles(AspectRatio aspectRatio) override;
    SubtitleList GetSubtitles() override { return subtitles; }
    void InitType() override;
    void Initialize(InstructionTrack* mainTrack, ManuscriptLoadState* loadState, IFileWrapper* fileWrapper,
                    AnimatorInstance* animator, AnimatorInstance* extrasAnimator, AnimatorInstance* dovinaAnimator) override;
    void InitializeParameters() override;
    void StartPlaying(InstructionTrack* mainTrack, std::int32_t currentTimeMS, std::int32_t containerStartTimeMS,
                      CameraActionBase* previousAction, CameraActionBase* cameraAction) override;
    bool IsDonePlaying(std::int32_t playedMS) override { return playedMS >= localInstructionLengthMS; }
    void SetAnimationPreview(InstructionBase* sceneInForce, float previewTime) override;
    void OnDestroyed(bool destroyData, IFileWrapper* fileWrapper) override;
    void SelectInternal(InstructionTrack* parentTrack, SelectionLayer layer, std::int32_t currentTimeMS,
                        std::int32_t runningStartTimeMS) override;
    void OnPlaybackStopped(InstructionTrack* mainTrack) override;
    bool IsValid(InstructionTrack* parentTrack) override;
    engine::Routine CheckMissingContent(engine::Json& missingContent) override;
    std::int32_t CalculatePresentationTimeMS(InstructionTrack* mainTrack) override;
    std::vector<std::shared_ptr<AudioCurve>> GetAudioCurves(InstructionTrack* mainTrack) override;
    engine::Json GetSoundsArray() override { return soundsArray; }
    static constexpr const char* TOO_LONG_TO_SPEAK = "This line is too long to speak. Split it into shorter lines.";
    std::string GetWarning() const override { return tooLongToSpeak ? TOO_LONG_TO_SPEAK : std::string(); }
    // The recording states for the line's microphone recording into wavFile; while they record
    // the line and its scene are marked as recording and the line lasts the longest recording.
    RecordingStatePtr StartVoiceRecording(InstructionTrack* mainTrack, FileHandlePtr wavFile, FileHandlePtr phonemesFile,
                                          bool calibrating) override;

    const engine::Json& Character() const { return character; }
    const engine::Json& Expression() const { return expression; }
    const engine::Json& Text() const { return text; }
    engine::Json SerializeSounds() const { return soundsArray; }

    bool IsRecorded() const { return isRecorded; }
    bool PlayRecording() const { return playRecording; }
    const std::string& CleanText() const { return cleanText; }
    bool IsSilentDialogue() const { return isSilentDialogue; }
    std::int32_t LocalInstructionLengthMS() const { return localInstructionLengthMS; }
    float UserDuration() const { return userDuration; }
    float Volume() const { return volume; }
    bool UserOverrideVolume() const { return userOverrideVolume; }
    const VoiceEffect& LineVoiceEffect() const { return voiceEffect; }
    const engine::AudioClipPtr& SpeechClip() const { return speechClip; }
    engine::AudioSource* GetAudioSource() const;
    engine::Object* AudioObject() const;
    // The behaviours the line's slash commands stored on it ("effectsName").
    std::optional<float> StartTimeBehaviour() const { return startTimeBehaviour; }
    std::optional<float> FovBehaviour() const { return fovBehaviour; }

    // Every "%" before digits moves behind them: "%50" becomes "50%", "%%50" becomes "%50%".
    static std::string FixPercent(const std::string& text);
    // The speech length in seconds, lengthened by a short dialogue animation up to one second.
    static float GetDialogueLength(float clipSeconds, float pitch, const MetaInfoItem* meta);

    // The effect step applied to a recording; the native pipeline unless replaced.
    using PipelineFactory = std::function<std::unique_ptr<ISoXPipeline>()>;
    void SetPipelineFactory(PipelineFactory factory) { pipelineFactory = std::move(factory); }
    // Real time a wait on an outside answer (effect step, phoneme analysis) may take.
    static constexpr double OUTSIDE_ANSWER_TIMEOUT_SECONDS = 120.0;

private:
    void CalculateInstructionLength();
    void IntializeVoiceRecording(IFileWrapper* fileWrapper);
    engine::Routine ReadRecordedVoiceFile(std::string recordingPath);
    engine::Routine CalculatePhonemesFromRecording(std::string recordingPath, IFileWrapper* fileWrapper);
    void TTSCallback(std::vector<std::shared_ptr<IAnimationChannel>> channels, engine::AudioClipPtr clip);
    void EnsureAudioSource();
    // Speech, the recording and its phonemes may be under way at once; the flag holds until all end.
    void BeginAsynchronousWork();
    void EndAsynchronousWork();
    void TriggerAnimations(ISceneInForce& scene, const std::shared_ptr<FacialAnimationClip>& actorClip,
                           CameraActionBase* previousAction, CameraActionBase* cameraAction, std::int32_t lookatLengthMS);
    std::int32_t CalculateLookAtLengthMS(InstructionTrack* mainTrack) const;
    void ApplyBehaviours();
    std::string CharacterID() const;
    std::string ExpressionID() const;
    // GUID + extension in the manuscript's folder; empty when the GUID is not one.
    std::string LineFileName(const char* extension) const;

    engine::Json character;
    engine::Json expression;
    engine::Json text;
    bool isRecorded = false;
    bool playRecording = false;
    engine::Ref<TTSObject> ttsRequest;
    engine::Ref<engine::Object> audioObject;
    engine::AudioClipPtr speechClip;
    engine::Ref<engine::AudioSource> audioSource;
    SubtitleList subtitles = std::make_shared<std::vector<SubtitlePacket>>();
    engine::Json soundsArray = engine::Json::array();
    std::string cleanText;
    bool isSilentDialogue = false;
    // The text is over the speech engines' limit: no speech is asked for.
    bool tooLongToSpeak = false;
    std::int32_t localInstructionLengthMS = 0;
    // The live lips of the recording in progress and the speaker's clip they play on.
    std::shared_ptr<VoiceRecordingAnimation> voiceRecordingAnimation;
    std::shared_ptr<FacialAnimationClip> voiceRecordingClip;
    float userDuration = -1.0f;
    float volume = 1.0f;
    float defaultVolume = 1.0f;
    bool userOverrideVolume = false;
    engine::Json voice;
    engine::Json audioEffects;
    VoiceEffect voiceEffect;

    std::optional<float> startTimeBehaviour;
    std::optional<float> fovBehaviour;
    std::optional<AspectRatio> lastAspectRatio;
    PipelineFactory pipelineFactory;
    int asynchronousJobs = 0;
};

} // namespace qv
