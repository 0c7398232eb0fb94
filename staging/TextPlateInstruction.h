#pragma once
// A card of text shown in the film for a while: coloured text on a coloured background, read
// aloud when it has a character or a voice, scrolling upward when animated. All plates show
// their text on the one text-plate object of TextPlateService. The length comes from "/settime",
// from the scroll distance, from the speech or from the number of characters, in that order.
//
// Each plate keeps its own copy of the voice effect, so the "audioEffects" of one plate never
// change an actor's other lines.
#include "manuscript/InstructionBase.h"

#include "engine/AudioClip.h"
#include "engine/AudioSource.h"
#include "engine/Color.h"
#include "engine/Json.h"
#include "engine/Ref.h"
#include "engine/TextWidget.h"
#include "engine/Vector3.h"
#include "content/VoiceEffect.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace engine {
class AudioSource;
class Object;
class TextWidget;
} // namespace engine

namespace qv {

class TTSObject;

// The nine anchors of the text, upper left (0) to lower right (8).
enum class TextAnchor { UpperLeft = 0, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };

class TextPlateInstruction : public InstructionBase {
public:
    static constexpr int TEXTPLATE_HEIGHT = 720;
    static constexpr float MIN_TIME_PER_CHARACTER = 0.05f;
    static constexpr float MAX_TIME_PER_CHARACTER = 0.1f;
    static constexpr float TIME_PER_CHARACTER_DECAY = 0.001f;
    static constexpr int MOVEMENT_STEPS = 550;
    static constexpr float FONT_SCALE_FACTOR = 1.5f;

    // "alignment" text to anchor; any other text is middle centre.
    static TextAnchor AnchorFor(const std::string& alignment);
    // Characters as UTF-16 units.
    static int CharacterCount(const std::string& utf8);
    // The silent length rule for n characters, in ms.
    static std::int32_t CharacterTimeMS(int n);
    // The platform's right-to-left preparation: the text widget orders and joins right-to-left
    // scripts itself, so only the Arabic vowel marks are dropped (the option is off).
    static std::string ShapeRightToLeft(const std::string& text);

    CameraDataList GetDefaultCameraData(InstructionTrack* mainTrack) override;
    std::shared_ptr<CameraOptions> GetCameraOptions(InstructionTrack* mainTrack) override;
    engine::Json GetDefaultCameraAction() override;
    float GetDefaultVolume() override { return defaultVolume; }
    void Initialize(InstructionTrack* mainTrack, ManuscriptLoadState* loadState, IFileWrapper* fileWrapper,
                    AnimatorInstance* animator, AnimatorInstance* extrasAnimator, AnimatorInstance* dovinaAnimator) override;
    void InitializeParameters() override;
    void UnselectActivePlaying(InstructionBase* /*playsNext*/) override { UnselectInternal(); }
    void StartPlaying(InstructionTrack* mainTrack, std::int32_t currentTimeMS, std::int32_t containerStartTimeMS,
                      CameraActionBase* previousAction, CameraActionBase* cameraAction) override;
    bool IsDonePlaying(std::int32_t playedMS) override { return playedMS >= timeToStopMS; }
    void SetAnimationPreview(InstructionBase* /*sceneInForce*/, float /*previewTime*/) override {}
    void OnDestroyed(bool destroyData, IFileWrapper* fileWrapper) override;
    void SelectInternal(InstructionTrack* parentTrack, SelectionLayer layer, std::int32_t currentTimeMS,
                        std::int32_t runningStartTimeMS) override;
    void UnselectInternal() override { DisableTextPlate(); }
    void OnPlaybackStopped(InstructionTrack* mainTrack) override;
    void OnDonePlaying() override { UnselectInternal(); }
    bool IsValid(InstructionTrack* /*parentTrack*/) override { return true; }
    engine::Routine CheckMissingContent(engine::Json& missingContent) override;
    std::int32_t CalculatePresentationTimeMS(InstructionTrack* /*mainTrack*/) override { return presentationTimeMS; }
    std::int32_t GetPlayLengthMS() override { return presentationTimeMS; }
    std::vector<std::shared_ptr<AudioCurve>> GetAudioCurves(InstructionTrack* mainTrack) override;

    void SetupComponents(int previewWidth, int previewHeight);
    void CreateAudioSource();
    void CalculateInstructionLength(InstructionTrack* mainTrack);
    void TTSCallback(InstructionTrack* mainTrack, const std::shared_ptr<std::vector<std::shared_ptr<IAnimationChannel>>>& channels,
                     engine::AudioClipPtr audioClip, const std::string& text);
    void EnableTextPlate(SelectionLayer layer);
    void DisableTextPlate();
    void OnPreviewResize(int /*x*/, int /*y*/, int width, int height) { SetupComponents(width, height); }

    // Read access for the editor and tests.
    const std::string& Text() const { return text; }
    bool IsSilentTextPlate() const { return isSilentTextPlate; }
    bool Animated() const { return animated; }
    float UserDuration() const { return userDuration; }
    const engine::Color& TextColor() const { return textColor; }
    const engine::Color& BackgroundColor() const { return backgroundColor; }
    TextAnchor Alignment() const { return alignment; }
    int FontResizeCount() const { return fontResizeCount; }
    float Volume() const { return volume; }
    const std::shared_ptr<VoiceEffect>& GetVoiceEffect() const { return voiceEffect; }
    const engine::AudioClipPtr& SpeechClip() const { return speechClip; }
    engine::AudioSource* GetAudioSource() const { return audioSource.Get(); }
    engine::TextWidget* TextComponent() const { return textComponent.Get(); }
    std::int32_t TimeToStopMS() const { return timeToStopMS; }

private:
    engine::Routine AnimateText();
    // The preview camera's picture size and vertical field of view (1280 x 720 and 60 without one).
    static void PreviewSize(int& width, int& height);
    static float PreviewFieldOfView();

    engine::Ref<engine::Object> audioObject;
    engine::Ref<TTSObject> ttsRequest;
    engine::AudioClipPtr speechClip;
    engine::Ref<engine::AudioSource> audioSource;
    bool isSilentTextPlate = false;
    engine::Ref<engine::Object> textPlateGO;
    engine::Ref<engine::TextWidget> textComponent;
    int fontSize = 50;
    int fontResizeCount = 32;
    engine::Json character;
    TextAnchor alignment = TextAnchor::MiddleCenter;
    std::string text;
    engine::Vector2 initLocalPos{};
    std::int32_t timeToStopMS = 0;
    bool animated = false;
    engine::Color textColor = engine::Color::White();
    engine::Color backgroundColor = engine::Color::Black();
    bool stopped = false;
    float userDuration = -1.0f;
    std::int32_t previousRenderTimeMS = 0;
    float volume = 1.0f;
    float defaultVolume = 1.0f;
    bool userOverrideVolume = false;
    engine::Json voice;
    engine::Json audioEffects;
    std::shared_ptr<VoiceEffect> voiceEffect;
    std::function<void()> stopListeningForAspectChange;
    bool destroyed = false;
};

} // namespace qv
