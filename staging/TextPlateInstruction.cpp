/*
 * Shows a text card, times it and, when a voice is found for it, has it read aloud.
 * InitializeParameters must run before Initialize, which uses the text, character, voice and
 * effects read there, binds the shared plate and either measures the length at once or starts a
 * speech job that ends in TTSCallback. StartPlaying writes the text to the plate, measures again,
 * fixes the stop time and starts sound and scrolling. Whatever the path, the length lands in
 * presentationTimeMS, which GetPlayLengthMS returns. Stopping, unselecting and destroying go
 * through DisableTextPlate.
 */
#include "staging/TextPlateInstruction.h"

#include "staging/AnimationManager.h"
#include "staging/AudioCurve.h"
#include "staging/CameraOptions.h"
#include "staging/CameraTypes.h"
#include "staging/ParameterText.h"
#include "staging/PlateTextCommands.h"
#include "staging/TextPlateService.h"

#include "content/ActorContent.h"
#include "content/VoiceContent.h"
#include "host/startup/ContentServiceProvider.h"
#include "manuscript/IPreviewCamera.h"
#include "manuscript/InstructionTrack.h"
#include "manuscript/RenderTime.h"
#include "speech/LipSyncData.h"
#include "speech/TTSObject.h"
#include "speech/TTSVoiceBase.h"

#include "engine/AudioSource.h"
#include "engine/Camera.h"
#include "engine/CanvasQuad.h"
#include "engine/Guid.h"
#include "engine/ImageWidget.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Scene.h"
#include "engine/Transform.h"

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

constexpr float DEG_TO_RAD = 0.017453292f;

// Under the default rounding mode a half millisecond goes to the even neighbour: 2.5 ms becomes 2.
std::int32_t RoundMS(double seconds) { return static_cast<std::int32_t>(std::nearbyint(seconds * 1000.0)); }

// No colour comes back for a missing, empty or non-array member, so the caller keeps the one it
// has. A short array leaves the other channels at 0 and alpha at 1: [0.5] gives (0.5, 0, 0, 1). An
// element that cannot be read as a number becomes 0, alpha included.
std::optional<engine::Color> ColorOf(const engine::Json& parameters, const char* name) {
    auto it = parameters.find(name);
    if (it == parameters.end() || !it->is_array() || it->empty()) return std::nullopt;
    float c[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    for (std::size_t i = 0; i < 4 && i < it->size(); ++i) {
        engine::Json holder = {{"v", (*it)[i]}};
        c[i] = ParameterText::Number(holder, "v").value_or(0.0f);
    }
    return engine::Color(c[0], c[1], c[2], c[3]);
}

// An "id" member, or an id given as plain text; an empty text counts as absent.
bool IsSet(const engine::Json& token) {
    if (token.is_null()) return false;
    if (token.is_string()) return !token.get<std::string>().empty();
    if (token.is_object()) return !token.empty();
    return true;
}

// Relies on the enum running row by row, three to a row: LowerCenter is 7, so 7 % 3 = 1 picks
// Center and 7 / 3 = 2 picks Bottom.
void ApplyAnchor(engine::TextWidget& widget, TextAnchor anchor) {
    const int a = static_cast<int>(anchor);
    const engine::HorizontalAlignment h[3] = {engine::HorizontalAlignment::Left, engine::HorizontalAlignment::Center,
                                              engine::HorizontalAlignment::Right};
    const engine::VerticalAlignment v[3] = {engine::VerticalAlignment::Top, engine::VerticalAlignment::Middle,
                                            engine::VerticalAlignment::Bottom};
    widget.SetAlignment(h[a % 3]);
    widget.SetVerticalAlignment(v[a / 3]);
}

} // namespace

TextAnchor TextPlateInstruction::AnchorFor(const std::string& alignment) {
    static const std::pair<const char*, TextAnchor> table[] = {
        {"top_left", TextAnchor::UpperLeft},     {"top_center", TextAnchor::UpperCenter},
        {"top_right", TextAnchor::UpperRight},   {"left", TextAnchor::MiddleLeft},
        {"center", TextAnchor::MiddleCenter},    {"right", TextAnchor::MiddleRight},
        {"bottom_left", TextAnchor::LowerLeft},  {"bottom_center", TextAnchor::LowerCenter},
        {"bottom_right", TextAnchor::LowerRight}};
    for (const auto& [name, anchor] : table) {
        if (alignment == name) return anchor;
    }
    return TextAnchor::MiddleCenter;
}

// The lead byte decides the count: "a" followed by one four-byte character gives 1 + 2 = 3.
int TextPlateInstruction::CharacterCount(const std::string& utf8) {
    int units = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if ((c & 0xC0) == 0x80) continue;  // continuation byte
        units += c >= 0xF0 ? 2 : 1;        // beyond the basic plane: a surrogate pair
    }
    return units;
}

// The time per character shrinks as the text grows, down to the minimum. 100 characters get 0.1 *
// exp(-0.1) = 0.0905 s each, 9048 ms in all; from 694 characters on the minimum of 0.05 s holds,
// so 1000 characters take 50000 ms.
std::int32_t TextPlateInstruction::CharacterTimeMS(int n) {
    const double perCharacter =
        std::max(static_cast<double>(MAX_TIME_PER_CHARACTER) * std::exp(-static_cast<double>(TIME_PER_CHARACTER_DECAY) * n),
                 static_cast<double>(MIN_TIME_PER_CHARACTER));
    return RoundMS(n * perCharacter);
}

std::string TextPlateInstruction::ShapeRightToLeft(const std::string& input) {
    std::string out;
    out.reserve(input.size());
    for (std::size_t i = 0; i < input.size();) {
        const auto c = static_cast<unsigned char>(input[i]);
        std::size_t length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        // A sequence cut off at the end of the text is shortened to the bytes left, so input[i +
        // 1] below stays inside the string.
        length = std::min(length, input.size() - i);
        if (length == 2) {
            // The marks to drop lie in the two-byte range of UTF-8, so other lengths are copied
            // undecoded. The bytes D9 8E give (0x19 << 6) | 0x0E = 0x064E, which is dropped.
            const char32_t cp = (static_cast<char32_t>(c & 0x1F) << 6) | (static_cast<unsigned char>(input[i + 1]) & 0x3F);
            // Arabic vowel marks (tashkeel) and the superscript alef.
            if ((cp >= 0x064B && cp <= 0x065F) || cp == 0x0670) {
                i += length;
                continue;
            }
        }
        out.append(input, i, length);
        i += length;
    }
    return out;
}

CameraDataList TextPlateInstruction::GetDefaultCameraData(InstructionTrack*) { return {}; }

std::shared_ptr<CameraOptions> TextPlateInstruction::GetCameraOptions(InstructionTrack*) {
    return std::make_shared<CameraOptions>(std::vector<CameraTypes>{CameraTypes::Default}, CameraOptions::LocationList{},
                                           static_cast<int>(CameraTypes::Default), "Default", "");
}

engine::Json TextPlateInstruction::GetDefaultCameraAction() { return nullptr; }

// Commands inside the text are applied first and the separate parameters after them, so an
// explicit "textColor" or "animated" wins over a command. Colours, audio effects and the animated
// flag keep their former value when nothing sets them, while text, volume, speaker and alignment
// are set anew on every call.
void TextPlateInstruction::InitializeParameters() {
    const JsonPtr parametersPtr = Parameters();
    const engine::Json parameters = parametersPtr && parametersPtr->is_object() ? *parametersPtr : engine::Json::object();

    PlateTextCommands commands = PlateTextCommands::Read(ParameterText::Member(parameters, "text"));
    if (commands.animated) animated = true;
    if (commands.blackText) textColor = engine::Color::Black();
    // Without the command userDuration keeps its value, -1 at first, which
    // CalculateInstructionLength takes as not given.
    if (ParameterText::Member(parameters, "text").find("/settime") != std::string::npos) userDuration = commands.userDuration;
    text = std::move(commands.text);

    character = parameters.contains("character") && IsSet(parameters["character"]) ? parameters["character"] : engine::Json();
    voice = parameters.contains("voice") && IsSet(parameters["voice"]) ? parameters["voice"] : engine::Json();
    std::string trimmed = text;
    // This copy just tests for a text of nothing but white space; the shown text keeps its spaces.
    // The lambda takes unsigned char because isspace is undefined for the negative values that
    // UTF-8 bytes have where char is signed.
    trimmed.erase(std::remove_if(trimmed.begin(), trimmed.end(), [](unsigned char c) { return std::isspace(c); }), trimmed.end());
    isSilentTextPlate = (character.is_null() && voice.is_null()) || trimmed.empty();

    if (std::optional<float> given = ParameterText::Number(parameters, "volume")) {
        userOverrideVolume = true;
        volume = *given;
    } else {
        userOverrideVolume = false;
        volume = defaultVolume;
    }
    if (std::optional<engine::Color> c = ColorOf(parameters, "backgroundColor")) backgroundColor = *c;
    if (std::optional<engine::Color> c = ColorOf(parameters, "textColor")) textColor = *c;
    if (const std::string flag = ParameterText::Member(parameters, "animated"); !flag.empty()) {
        animated = ParameterText::Bool(parameters, "animated");
    }
    if (parameters.contains("audioEffects") && parameters["audioEffects"].is_array()) audioEffects = parameters["audioEffects"];
    alignment = AnchorFor(ParameterText::Member(parameters, "alignment"));
}

void TextPlateInstruction::PreviewSize(int& width, int& height) {
    width = 1280;
    height = 720;
    if (IPreviewCamera* preview = InstructionTrack::PreviewCamera()) {
        if (engine::Camera* camera = preview->CameraComponent()) {
            width = std::max(1, camera->PixelWidth());
            height = std::max(1, camera->PixelHeight());
        }
    }
}

float TextPlateInstruction::PreviewFieldOfView() {
    if (IPreviewCamera* preview = InstructionTrack::PreviewCamera()) {
        if (engine::Camera* camera = preview->CameraComponent()) return camera->FieldOfView();
    }
    return 60.0f;
}

void TextPlateInstruction::Initialize(InstructionTrack* mainTrack, ManuscriptLoadState*, IFileWrapper*, AnimatorInstance*,
                                      AnimatorInstance*, AnimatorInstance*) {
    // Ends an earlier subscription first, so that a second Initialize does not leave two resize
    // listeners behind.
    if (stopListeningForAspectChange) stopListeningForAspectChange();
    stopListeningForAspectChange = nullptr;
    if (TextPlateService* service = TextPlateService::Instance()) {
        textPlateGO = service->TextPlateGO();
        engine::Ref<TextPlateInstruction> self(this);
        stopListeningForAspectChange = service->OnResize([self](int x, int y, int width, int height) {
            if (TextPlateInstruction* plate = self.Get()) plate->OnPreviewResize(x, y, width, height);
        });
    }
    int width = 0, height = 0;
    PreviewSize(width, height);
    // Must come before any measuring: it finds the text widget whose height, font size and line
    // count give the scroll length.
    SetupComponents(width, height);

    if (isSilentTextPlate) {
        CalculateInstructionLength(mainTrack);
        text = ShapeRightToLeft(text);
        return;
    }

    IContentManager<ContentBase>* catalogue = ContentServiceProvider::ContentDatabase();
    const std::string characterId = ParameterText::Id(character);
    const ActorContent* actor =
        catalogue && !characterId.empty() ? dynamic_cast<const ActorContent*>(catalogue->GetContentData(characterId)) : nullptr;
    if (actor) {
        // A copy: this plate's "audioEffects" stay with this plate.
        voiceEffect = std::make_shared<VoiceEffect>(actor->voiceEffect.value_or(VoiceEffect(0, 0, 0, 0, std::nullopt, 0)));
    } else if (voice.is_null()) {
        // Nothing will speak: the timeline needs the length now, not once the plate plays.
        CalculateInstructionLength(mainTrack);
        return;
    } else {
        voiceEffect = std::make_shared<VoiceEffect>(0.0f, 0.0f, 0.0f, 0.0f, std::nullopt, 0.0f);
    }
    // A voice of the plate's own wins over the actor's. When voice is null, actor is not, since
    // the branch above has returned otherwise.
    const std::string voiceId = !voice.is_null() ? ParameterText::Id(voice) : actor->VoiceID;
    if (audioEffects.is_array()) {
        // Changes just the three named values of this plate's copy. An entry without a number is
        // skipped, and of two entries with the same id the later one stands.
        for (const engine::Json& effect : audioEffects) {
            const std::string id = ParameterText::Member(effect, "id");
            const std::optional<float> value = ParameterText::Number(effect, "value");
            if (!value) continue;
            if (id == "pitch") voiceEffect->pitch = *value;
            if (id == "bass") voiceEffect->bass = *value;
            if (id == "treble") voiceEffect->treble = *value;
        }
    }

    const VoiceContent* voiceRecord =
        catalogue && !voiceId.empty() ? dynamic_cast<const VoiceContent*>(catalogue->GetContentData(voiceId)) : nullptr;
    std::shared_ptr<TTSVoiceBase> speaker = voiceRecord ? std::dynamic_pointer_cast<TTSVoiceBase>(voiceRecord->Voice()) : nullptr;
    if (speaker) {
        // The flag goes up before the job starts, because TTSCallback takes it down. The audio
        // source is also made first, as the callback hands its clip to it.
        SetIsDoingAsynchronousWork(true);
        CreateAudioSource();
        TTSObject* job = GetObject().AddComponent<TTSObject>();
        ttsRequest = job;
        engine::Ref<TextPlateInstruction> self(this);
        job->StartRoutine(job->RequestLipAndAudioResponse(
            speaker, voiceEffect, text, mainTrack, "",
            [self](InstructionTrack* track, AnimationChannelListPtr channels, engine::AudioClipPtr clip, const std::string& said) {
                if (TextPlateInstruction* plate = self.Get()) plate->TTSCallback(track, channels, std::move(clip), said);
            }));
    } else {
        engine::Log::Warning("TextPlateInstruction: no voice \"" + voiceId + "\" in the catalogue; the plate stays silent");
        CalculateInstructionLength(mainTrack);
    }
    // Comes after the speech request, which is given the text with its vowel marks still in.
    text = ShapeRightToLeft(text);
}

// Reuses the holder and its source when they exist, so repeated calls add no second one and merely
// set the volume again.
void TextPlateInstruction::CreateAudioSource() {
    engine::Object* holder = audioObject.Get();
    if (!holder) {
        holder = GetObject().GetScene().CreateObject("TextPlateSound");
        audioObject = holder;
    }
    engine::AudioSource* source = holder->GetComponent<engine::AudioSource>();
    if (!source) {
        source = holder->AddComponent<engine::AudioSource>();
        source->SetPlayOnAwake(false);
    }
    audioSource = source;
    source->SetVolume(volume);
}

void TextPlateInstruction::TTSCallback(InstructionTrack* mainTrack,
                                       const std::shared_ptr<std::vector<std::shared_ptr<IAnimationChannel>>>& channels,
                                       engine::AudioClipPtr audioClip, const std::string&) {
    // Cleared ahead of the early return, so the work counts as finished whether the plate was
    // destroyed or the job gave no clip.
    SetIsDoingAsynchronousWork(false);
    // The job can answer after OnDestroyed has run; a clip stored then would miss the release done
    // there.
    if (destroyed) return;
    if (audioClip) {
        if (channels) SetLipSyncChannels(*channels);
        speechClip = std::move(audioClip);
        if (engine::AudioSource* source = audioSource.Get()) source->SetClip(speechClip);
        if (TTSObject* job = ttsRequest.Get()) GetScene().Destroy(job);
        ttsRequest.Reset();
    } else {
        engine::Log::Warning("TextPlateInstruction: the speech job gave no clip; the plate stays silent");
    }
    // A speaking plate gets its first length here. Without a clip the calculation falls back to
    // the number of characters, unless a set time or scrolling decides it.
    CalculateInstructionLength(mainTrack);
}

void TextPlateInstruction::SetupComponents(int previewWidth, int previewHeight) {
    engine::Object* plate = textPlateGO.Get();
    if (!plate) return;
    const bool portrait = previewWidth < previewHeight;
    if (auto* quad = plate->GetComponent<engine::CanvasQuad>(); quad && previewHeight > 0) {
        const double aspect = static_cast<double>(previewWidth) / previewHeight;
        // The height is fixed and the width follows the preview: 1080 x 1920 has an aspect of
        // 0.5625 and gives a canvas of 405 x 720.
        quad->SetCanvasSize(static_cast<int>(std::lround(TEXTPLATE_HEIGHT * aspect)), TEXTPLATE_HEIGHT);
    }
    for (engine::Transform* child : plate->GetTransform().Children()) {
        engine::Object& object = child->GetObject();
        if (auto* widget = object.GetComponent<engine::TextWidget>()) {
            textComponent = widget;
            initLocalPos = widget->AnchoredPosition();
            fontResizeCount = portrait ? 16 : 32;
            widget->SetSize(portrait ? engine::Vector2(380.0f, 640.0f) : engine::Vector2(1200.0f, 640.0f));
            // The offsets are minus half the size set above, 380 / 2 = 190 and 640 / 2 = 320, so
            // size and position have to change together.
            widget->SetAnchoredPosition(portrait ? engine::Vector2(-190.0f, -320.0f) : engine::Vector2(-600.0f, -320.0f));
        }
        if (auto* image = object.GetComponent<engine::ImageWidget>()) image->SetColor(backgroundColor);
    }
}

void TextPlateInstruction::CalculateInstructionLength(InstructionTrack*) {
    // Zero counts as a given time and makes a plate of 0 ms; a negative value means none was
    // given.
    if (userDuration >= 0.0f) {
        presentationTimeMS = RoundMS(userDuration);
        return;
    }
    engine::TextWidget* widget = textComponent.Get();
    if (animated) {
        const float h = widget ? widget->Size().y : 640.0f;
        const int size = widget ? widget->FontSize() : fontSize;
        const int lines = widget ? widget->LineCount() : 0;
        // Distance divided by the step per frame, at 30 frames a second. With h = 640, size 50 and
        // 3 lines the distance is 640 + 1.5 * 50 * 4 = 940 and the step 640 / 550 = 1.1636, so
        // 807.8 frames or 26927 ms. AnimateText uses the same step, so MOVEMENT_STEPS affects
        // both.
        const double seconds = (h + FONT_SCALE_FACTOR * size * (lines + 1)) * (1.0 / 30.0) / (h / MOVEMENT_STEPS);
        presentationTimeMS = RoundMS(seconds);
        return;
    }
    engine::AudioSource* source = audioSource.Get();
    if (!isSilentTextPlate && speechClip && source) {
        // A pitch of zero or below counts as 1, which avoids a zero or negative length. A 3 s clip
        // at pitch 1.5 gives 2000 ms plus the lip fade-out.
        const float pitch = source->Pitch() > 0.0f ? source->Pitch() : 1.0f;
        presentationTimeMS = RoundMS(speechClip->Length() / pitch) + LipSyncData::LipFadeOutTime;
        return;
    }
    presentationTimeMS = CharacterTimeMS(CharacterCount(text));
}

// Plates share the widget, so text, anchor, font size and colour are written again on each call;
// another plate may have used it in between. Layers other than Front leave it untouched.
void TextPlateInstruction::EnableTextPlate(SelectionLayer layer) {
    engine::Object* plate = textPlateGO.Get();
    if (layer != SelectionLayer::Front || !plate) return;
    for (engine::Transform* child : plate->GetTransform().Children()) {
        if (auto* widget = child->GetObject().GetComponent<engine::TextWidget>()) {
            textComponent = widget;
            widget->SetText(text);
            ApplyAnchor(*widget, alignment);
            // One size step less for every fontResizeCount characters, in whole numbers: 100
            // characters give 50 - 100 / 32 = 47 in landscape and 50 - 100 / 16 = 44 in portrait.
            widget->SetFontSize(fontSize - CharacterCount(text) / std::max(1, fontResizeCount));
            widget->SetColor(textColor);
        }
    }
    // Ties the plate's size to the field of view. At 60 degrees the scale is 0.57735 * 0.5 / 720 =
    // 0.000401, so 720 units span 0.289, which is the height of the view at a distance of 0.25.
    const float scale = std::tan(PreviewFieldOfView() * DEG_TO_RAD / 2.0f) * 0.5f / TEXTPLATE_HEIGHT;
    plate->GetTransform().SetLocalScale({scale, scale, scale});
    plate->SetActive(true);
    int width = 0, height = 0;
    PreviewSize(width, height);
    SetupComponents(width, height);
    if (auto* quad = plate->GetComponent<engine::CanvasQuad>()) quad->Refresh();
}

void TextPlateInstruction::DisableTextPlate() {
    engine::Object* plate = textPlateGO.Get();
    if (!plate) return;
    if (animated) {
        // AnimateText sees this flag after its next frame and ends; until then it may still be
        // waiting. The widget goes back to the position noted by SetupComponents.
        stopped = true;
        if (engine::TextWidget* widget = textComponent.Get()) widget->SetAnchoredPosition(initLocalPos);
    }
    plate->SetActive(false);
}

void TextPlateInstruction::SelectInternal(InstructionTrack*, SelectionLayer layer, std::int32_t, std::int32_t) {
    EnableTextPlate(layer);
}

void TextPlateInstruction::StartPlaying(InstructionTrack* mainTrack, std::int32_t, std::int32_t, CameraActionBase*,
                                        CameraActionBase*) {
    // The order matters: the widget must hold this plate's text before its lines are counted for
    // the length, and the length must be known before timeToStopMS, which IsDonePlaying compares
    // with, is taken from it.
    EnableTextPlate(SelectionLayer::Front);
    CalculateInstructionLength(mainTrack);
    timeToStopMS = GetPlayLengthMS();
    if (engine::AudioSource* source = audioSource.Get()) {
        source->SetVolume(volume);
        source->Play();
    }
    if (animated) StartRoutine(AnimateText());
}

engine::Routine TextPlateInstruction::AnimateText() {
    int width = 0, height = 0;
    PreviewSize(width, height);
    SetupComponents(width, height);
    // DisableTextPlate may have left this set from an earlier run, which would end the new scroll
    // after one frame.
    stopped = false;
    std::int32_t elapsed = 0;
    CalculateInstructionLength(nullptr);
    engine::TextWidget* widget = textComponent.Get();
    const float h = widget ? widget->Size().y : 640.0f;
    // The widget waits at height h until the render time first changes; the scroll itself starts
    // from posY below.
    if (widget) widget->SetAnchoredPosition({widget->AnchoredPosition().x, h});
    const float interval = h / MOVEMENT_STEPS;
    const int lines = widget ? widget->LineCount() : 0;
    const int size = widget ? widget->FontSize() : fontSize;
    // Starts below by the height plus the text's own extent, cut to a whole number: 3 lines of
    // size 50 give 150 / 1.5 = 100, so posY is -640 - 100 = -740.
    float posY = -h - static_cast<float>(static_cast<int>(lines * size / FONT_SCALE_FACTOR));
    previousRenderTimeMS = RenderTime::GetCurrentTimeMS();
    for (;;) {
        const std::int32_t clock = RenderTime::GetCurrentTimeMS();
        // One step for each change of the render time, however long the frame took; passes with
        // the same time do not move the text. The end is judged separately, by the milliseconds
        // added up in elapsed.
        if (clock != previousRenderTimeMS) {
            AnimationManager* manager = AnimationManager::Instance();
            posY += interval * (manager ? manager->Speed : 1.0f);
            // Fetched anew on each pass, as the widget can disappear while the routine waits for a
            // frame.
            if ((widget = textComponent.Get())) widget->SetAnchoredPosition({widget->AnchoredPosition().x, posY});
        }
        elapsed += clock - previousRenderTimeMS;
        previousRenderTimeMS = clock;
        co_await engine::NextFrame{};
        if (elapsed >= presentationTimeMS || stopped) co_return;
    }
}

void TextPlateInstruction::OnPlaybackStopped(InstructionTrack*) {
    DisableTextPlate();
    if (engine::AudioSource* source = audioSource.Get()) source->Stop();
}

void TextPlateInstruction::OnDestroyed(bool, IFileWrapper*) {
    // Set before anything is released, so that a late TTSCallback drops its result.
    destroyed = true;
    DisableTextPlate();
    if (speechClip) speechClip->Destroy();
    speechClip.reset();
    if (engine::AudioSource* source = audioSource.Get()) GetScene().Destroy(source);
    if (engine::Object* holder = audioObject.Get()) GetScene().Destroy(holder);
    if (TTSObject* job = ttsRequest.Get()) GetScene().Destroy(job);
    if (stopListeningForAspectChange) stopListeningForAspectChange();
    stopListeningForAspectChange = nullptr;
}

engine::Routine TextPlateInstruction::CheckMissingContent(engine::Json& missingContent) {
    const std::string id = ParameterText::Id(character);
    engine::Guid guid;
    if (!engine::Guid::TryParse(id, guid)) {
        IContentManager<ContentBase>* catalogue = ContentServiceProvider::ContentDatabase();
        // An id counts as missing when there is no catalogue at all, too. Just the character is
        // looked up here, not the voice, and an empty id is not reported.
        if (!id.empty() && (!catalogue || !catalogue->ContainsContent(id)) && missingContent.is_array()) {
            missingContent.push_back(id);
        }
    }
    // A user-made character (a GUID id) is checked by the character library.
    co_return;
}

std::vector<std::shared_ptr<AudioCurve>> TextPlateInstruction::GetAudioCurves(InstructionTrack* mainTrack) {
    engine::AudioSource* source = audioSource.Get();
    // There is no curve until the speech has arrived, so silent plates give an empty list.
    if (!speechClip || !source || !mainTrack) return {};
    PlayableContainerPtr cell = mainTrack->GetActivePlayableContainer(Index());
    const float startMS = cell ? static_cast<float>(cell->ContainerStartTime) : 0.0f;
    // A cell starting at 2000 ms with a 3 s clip gives a stop at 2000 + 3000 - 16 = 4984 ms.
    // Without a cell the start is 0.
    const float stopMS = startMS + static_cast<float>(RoundMS(speechClip->Length())) - 16.0f;
    // The curve's callback keeps its own copy of the pointer, so resetting speechClip does not
    // change what it returns.
    engine::AudioClipPtr clip = speechClip;
    return {std::make_shared<AudioCurve>(startMS, stopMS, clip->Frequency(), clip->Length(), source->Volume(), false, false,
                                         false, [clip] { return clip; })};
}

} // namespace qv
