/*
 * Turns one line of dialogue into sound, lip sync, subtitles and a length, and plays it on the
 * actors of the scene in force. InitializeParameters reads the stored entry first; Initialize then
 * chooses between a recording, silence and generated speech. Speech and recordings arrive
 * asynchronously, and their completion sets speechClip, from which the length and the subtitles
 * are derived. A job counter keeps the line marked as busy until the pending work has ended.
 * StartPlaying later starts the sound and passes the stored lip sync to the speaker's animation,
 * while StartVoiceRecording prepares a new recording of the same line.
 */
#include "staging/DialogueInstruction.h"

#include "staging/ActorData.h"
#include "staging/AnimationManager.h"
#include "staging/AudioCurve.h"
#include "staging/CameraExtension.h"
#include "staging/CameraOptions.h"
#include "staging/CameraTypes.h"
#include "staging/DefaultCameraBehaviour.h"
#include "staging/IActorAnimations.h"
#include "staging/ISceneInForce.h"
#include "manuscript/SubtitleParser.h"

#include "animation/AnimationUtilities.h"
#include "content/ActorContent.h"
#include "content/VoiceContent.h"
#include "contentfile/PhonemeFile.h"
#include "manuscript/IPreviewCamera.h"
#include "manuscript/InstructionTrack.h"
#include "manuscript/PlayableContainer.h"
#include "manuscript/ReplaceBlitShader.h"
#include "speech/BeginRecordingMachine.h"
#include "speech/InternalBuffer.h"
#include "speech/LipSyncData.h"
#include "speech/MobileSoXPipeline.h"
#include "speech/TTSObject.h"
#include "speech/VoiceRecordingAnimation.h"
#include "speech/TTSVoiceBase.h"

#include "engine/AudioSource.h"
#include "engine/Log.h"
#include "engine/MainThread.h"
#include "engine/Object.h"
#include "engine/Regex.h"
#include "engine/Scene.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "host/startup/ContentServiceProvider.h"
#include "host/platform/CrashHelp.h"
#include "host/files/FilePaths.h"
#include "host/startup/IContentManager.h"
#include "host/files/IFileWrapper.h"
#include "host/files/InternalFileHandle.h"
#include "host/helpers/MathHelp.h"
#include "host/startup/MicrophoneService.h"
#include "host/files/NormalFileHandle.h"
#include "host/helpers/StringHelp.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace qv {

namespace {

// The text of a token: a string as it is, a boolean or number in its JSON form, empty for null.
std::string TokenText(const engine::Json& token) {
    if (token.is_string()) return token.get<std::string>();
    if (token.is_null()) return {};
    // A number 5 becomes "5" and true becomes "true". An object gives its whole JSON text, so a
    // non-empty result does not prove that the token holds a simple value.
    return token.dump();
}

// An object without an id and a token that is not an object both give an empty string, which
// callers treat as not set. A numeric id 12 gives "12".
std::string IdOf(const engine::Json& token) {
    if (!token.is_object()) return {};
    auto it = token.find("id");
    return it == token.end() ? std::string() : TokenText(*it);
}

// Accepts a JSON boolean and text in any letter case, so true and "True" are equal. Other values,
// such as 1, give no result, and the caller's default applies.
std::optional<bool> ParseBoolText(const engine::Json& token) {
    std::string t = TokenText(token);
    std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (t == "true") return true;
    if (t == "false") return false;
    return std::nullopt;
}

// Text is parsed as a number as well, so 0.5 and "0.5" both work; booleans, null and unreadable
// text give no result.
std::optional<float> NumberOf(const engine::Json& token) {
    if (token.is_number()) return token.get<float>();
    if (token.is_string()) {
        if (auto v = ReplaceBlitShader::ParseNumber(token.get<std::string>())) return static_cast<float>(*v);
    }
    return std::nullopt;
}

IContentManager<ContentBase>* Catalogue() { return ContentServiceProvider::ContentDatabase(); }

// The result is null both without a record and when the record's voice is not a TTSVoiceBase, so
// callers need one test for both.
std::shared_ptr<TTSVoiceBase> VoiceOf(const VoiceContent* record) {
    return record ? std::dynamic_pointer_cast<TTSVoiceBase>(record->Voice()) : nullptr;
}

// Converts a frame range at 30 frames per second: frames 15 to 105 give 90 / 30 = 3 seconds.
// Missing metadata counts as zero length.
float AnimationSeconds(const MetaInfoItem* meta) {
    return meta ? static_cast<float>(meta->EndFrame - meta->StartFrame) / 30.0f : 0.0f;
}

// The seven lip-sync channels keyed from phonemes; a recording's mouth is smoothed.
std::vector<std::shared_ptr<IAnimationChannel>> ChannelsFromPhonemes(const std::vector<PhonemeContainer>& phonemes,
                                                                     bool smoothForRecording) {
    AnimationChannelList channels = AnimationUtilities::CreateLipsynchChannels(false);
    LipSyncData model;
    // The model gets the same channel objects that are returned below, so they must be registered
    // before the phonemes are streamed into it.
    for (const auto& channel : channels) model.SetLipSyncChannel(channel->GetChannelName(), channel, 1.0f);
    model.StreamedTextToSpeech(phonemes, 0.0f);
    // Smoothing needs the finished keys, so it follows the streaming.
    AnimationUtilities::SmoothAnimationChannel(channels, "Mid_Head_Jnt_03", 0.2f);
    if (smoothForRecording) model.SmoothForVoiceRecording();
    return {channels.begin(), channels.end()};
}

} // namespace

void DialogueInstruction::RegisterKind(InstructionKindRegistry& registry) {
    registry.Register(TYPE, [](engine::Object& object) { return object.AddComponent<DialogueInstruction>(); });
}

void DialogueInstruction::InitType() {
    SetInstructionType(TYPE);
    SetInstructionLayer(qv::InstructionLayer::Character);
}

std::string DialogueInstruction::CharacterID() const { return IdOf(character); }
std::string DialogueInstruction::ExpressionID() const { return IdOf(expression); }

// An empty result means that the line may not touch files; callers check for it before they build
// a path. An empty extension gives the bare GUID, which Initialize uses as a folder name.
std::string DialogueInstruction::LineFileName(const char* extension) const {
    const std::string guid = TokenText(Guid());
    // The GUID names files: anything else could reach outside the manuscript's folder.
    if (!StringHelp::IsGuid(guid)) return {};
    return guid + extension;
}

// ---- parameters and initialisation ----

void DialogueInstruction::InitializeParameters() {
    InitType();
    const JsonPtr parameters = Parameters();
    const engine::Json empty = engine::Json::object();
    // Missing parameters, or ones that are not an object, are replaced by an empty object, so each
    // field below falls back to its default instead of failing on the lookup.
    const engine::Json& p = parameters && parameters->is_object() ? *parameters : empty;
    character = p.value("character", engine::Json());
    expression = p.value("expression", engine::Json());
    text = p.value("text", engine::Json());
    // An entry without the recording flags is an unrecorded line.
    isRecorded = ParseBoolText(p.value("isRecorded", engine::Json())).value_or(false);
    playRecording = ParseBoolText(p.value("playRecording", engine::Json())).value_or(false);
    SetGuid(p.value("GUID", engine::Json()));

    const engine::Json volumeToken = p.value("volume", engine::Json());
    // An empty text counts as no volume at all and selects defaultVolume, with userOverrideVolume
    // false. A given 1.7 is limited to 1.0, and a given 0 is kept as a deliberate mute.
    const std::optional<float> givenVolume = TokenText(volumeToken).empty() ? std::nullopt : NumberOf(volumeToken);
    userOverrideVolume = givenVolume.has_value();
    volume = givenVolume ? std::clamp(*givenVolume, 0.0f, 1.0f) : defaultVolume;

    voice = p.value("voice", engine::Json());
    const engine::Json effects = p.value("audioEffects", engine::Json());
    // Anything but an array is stored as null, which Initialize then skips.
    audioEffects = effects.is_array() ? effects : engine::Json();

    const engine::Json fovToken = p.value("fov", engine::Json());
    if (!TokenText(fovToken).empty()) {
        // An absent or unreadable value leaves fov at what it was.
        if (auto f = NumberOf(fovToken)) fov = *f;
    }

    // Cleared first, so that reading the parameters again drops effects that are no longer listed.
    startTimeBehaviour.reset();
    fovBehaviour.reset();
    const engine::Json behaviours = p.value("effectsName", engine::Json());
    if (behaviours.is_array()) {
        for (const engine::Json& b : behaviours) {
            if (!b.is_object()) continue;
            const std::string name = TokenText(b.value("EffectName", engine::Json()));
            // A missing value counts as 0 and is then limited by the effect: SetStartTime gets 0,
            // SetFov gets 0.5. If a name occurs twice, the last entry wins.
            const float v = NumberOf(b.value("EffectValue", engine::Json())).value_or(0.0f);
            if (name == "SetStartTime") startTimeBehaviour = std::clamp(v, 0.0f, 1.0f);
            if (name == "SetFov") fovBehaviour = std::clamp(v, 0.5f, 1.5f);
        }
    }
    // The recordings are marked to be kept only if the line is both recorded and set to play its
    // recording.
    SetDestroyRecordings(!(isRecorded && playRecording));
}

// Needs the fields that InitializeParameters read. An unknown actor, a missing catalogue or an
// incomplete text ends it early, without sound and without a pending job. Otherwise it prepares
// the audio source and the text, then takes the first source that applies: an existing recording
// file, silence, or a speech request whose answer arrives in TTSCallback.
void DialogueInstruction::Initialize(InstructionTrack* mainTrack, ManuscriptLoadState* /*loadState*/,
                                     IFileWrapper* fileWrapper, AnimatorInstance*, AnimatorInstance*, AnimatorInstance*) {
    StartTime = startTimeBehaviour.value_or(0.0f);
    const std::string characterID = CharacterID();
    if (characterID.empty()) return;
    IContentManager<ContentBase>* catalogue = Catalogue();
    if (!catalogue) return;
    auto* actorRecord = dynamic_cast<ActorContent*>(catalogue->GetContentData(characterID));
    if (!actorRecord) return;

    // This line's own copy: its effects never reach the record's other lines.
    voiceEffect = actorRecord->voiceEffect.value_or(VoiceEffect());
    // A voice set on the line takes precedence over the actor's own voice.
    const std::string voiceID = IdOf(voice).empty() ? actorRecord->VoiceID : IdOf(voice);
    if (audioEffects.is_array()) {
        for (const engine::Json& entry : audioEffects) {
            if (!entry.is_object() || !entry.contains("id")) continue;
            const std::string id = TokenText(entry["id"]);
            // An entry without a readable value sets its effect to 0, replacing the actor's value.
            // Ids other than the three below are ignored.
            const float value = NumberOf(entry.value("value", engine::Json())).value_or(0.0f);
            if (id == "pitch") voiceEffect.pitch = value;
            else if (id == "bass") voiceEffect.bass = value;
            else if (id == "treble") voiceEffect.treble = value;
        }
    }
    const VoiceContent* voiceRecord = dynamic_cast<VoiceContent*>(catalogue->GetContentData(voiceID));
    if (voiceRecord) soundsArray = voiceRecord->GetSoundsArray();

    if (!text.is_object() || expression.is_null() || !catalogue->ContainsContent(characterID)) return;
    // The source must exist before a clip arrives, since TTSCallback assigns the clip to it but
    // does not create one.
    EnsureAudioSource();

    // "/settime N" gives the line its length; the command and its number are taken out where they stand.
    cleanText = TokenText(text.value("text", engine::Json()));
    const auto taken = ReplaceBlitShader::TakeCommandWithValue(cleanText, "/settime");
    if (taken.found) {
        // A word after the command that is not a number gives 0, which CalculateInstructionLength
        // treats as no fixed length. Without a following word userDuration stays as it was.
        if (taken.hasNextWord) userDuration = taken.value ? static_cast<float>(*taken.value) : 0.0f;
        cleanText = taken.text;
    }
    cleanText = ReplaceBlitShader::CleanTextFromCommands(cleanText);

    isSilentDialogue = false;
    // The test also holds for an empty text, so a line made up of commands alone becomes a silent
    // one.
    if (std::all_of(cleanText.begin(), cleanText.end(), [](unsigned char c) { return std::isspace(c); })) {
        isSilentDialogue = true;
        // No clip will arrive for a silent line, so its length is set here at once.
        CalculateInstructionLength();
    } else {
        const JsonPtr parameters = Parameters();
        if (parameters && (*parameters)["text"].is_object()) {
            engine::Json& stored = (*parameters)["text"]["text"];
            // Only the stored text is rewritten; cleanText was taken earlier and goes to the
            // speech request unchanged.
            if (stored.is_string()) stored = FixPercent(stored.get<std::string>());
        }
    }

    const std::string recordingName = LineFileName(".wav");
    if (playRecording && fileWrapper && !recordingName.empty() && fileWrapper->FindFile(manuscriptID, recordingName)) {
        if (isRecorded) {
            // A recording makes sound even if the line has no text, so the silent mark has to go;
            // with it, StartPlaying would skip the audio.
            isSilentDialogue = false;
            IntializeVoiceRecording(fileWrapper);
        }
        return;
    }
    if (isSilentDialogue) return;
    // The limit is in bytes, so a character that takes several bytes in UTF-8 counts more than
    // once.
    tooLongToSpeak = cleanText.size() > TTSVoiceBase::MAX_TEXT_BYTES;
    if (tooLongToSpeak) {
        engine::Log::Warning(std::string(CLASS_NAME) + ": a line of " + std::to_string(cleanText.size()) +
                             " bytes is over the speech limit and stays silent");
        return;
    }

    std::shared_ptr<TTSVoiceBase> ttsVoice = VoiceOf(voiceRecord);
    // Reached when the voice record is missing or holds no usable speech voice. Any gender other
    // than "male" gets the female default.
    if (!ttsVoice) {
        // The catalogue's default voice for the actor's gender.
        const std::string& fallback =
            actorRecord->Gender == "male" ? ActorContent::DEFAULT_MALE_VOICE : ActorContent::DEFAULT_FEMALE_VOICE;
        ttsVoice = VoiceOf(dynamic_cast<VoiceContent*>(catalogue->GetContentData(fallback)));
    }
    if (!ttsVoice) return;

    // Counted before the request starts, so that the matching EndAsynchronousWork in TTSCallback
    // finds the job even if the answer comes at once.
    BeginAsynchronousWork();
    TTSObject* tts = GetObject().AddComponent<TTSObject>();
    // Stored before the request is triggered, because TTSCallback and OnDestroyed find the
    // component through this reference.
    ttsRequest = engine::Ref<TTSObject>(tts);
    std::string cacheDir;
    const std::string guid = LineFileName("");
    if (fileWrapper && !guid.empty()) {
        // The folder belongs to this line, under the manuscript's folder if there is an id. If it
        // cannot be created, the request gets an empty path.
        cacheDir = fileWrapper->CreateDirectory(manuscriptID.empty() ? guid : manuscriptID + "/" + guid).value_or("");
    }
    // A reference instead of a plain pointer, because the line can be destroyed while the speech
    // is still being made; the callback then does nothing.
    engine::Ref<DialogueInstruction> self(this);
    tts->TriggerSpeakRequest(
        ttsVoice, std::make_shared<const VoiceEffect>(voiceEffect), cleanText,
        [self](InstructionTrack*, AnimationChannelListPtr channels, engine::AudioClipPtr clip, const std::string&) {
            DialogueInstruction* line = self.Get();
            if (!line) return;
            std::vector<std::shared_ptr<IAnimationChannel>> list;
            if (channels) list.assign(channels->begin(), channels->end());
            line->TTSCallback(std::move(list), std::move(clip));
        },
        mainTrack, cacheDir);
}

// Ends the job before any early return, so the counter goes down for a destroyed line too. Without
// a clip the old lip sync and clip stay, and a line that is neither silent nor given a fixed time
// keeps its length.
void DialogueInstruction::TTSCallback(std::vector<std::shared_ptr<IAnimationChannel>> channels,
                                      engine::AudioClipPtr clip) {
    EndAsynchronousWork();
    if (IsDestroyed()) return;
    if (TTSObject* tts = ttsRequest.Get()) GetScene().Destroy(tts);
    ttsRequest = {};
    if (clip) {
        SetLipSyncChannels(std::move(channels));
        speechClip = std::move(clip);
        if (engine::AudioSource* source = GetAudioSource()) source->SetClip(speechClip);
    }
    CalculateInstructionLength();
    // The track asked for subtitles before the speech existed.
    if (lastAspectRatio) CalculateSubtitles(*lastAspectRatio);
}

// A recorded line can read its sound and calculate its phonemes at the same time, so the jobs are
// counted. The line stops being busy when the last one ends.
void DialogueInstruction::BeginAsynchronousWork() {
    ++asynchronousJobs;
    SetIsDoingAsynchronousWork(true);
}

void DialogueInstruction::EndAsynchronousWork() {
    // Kept at zero or above, so a surplus end cannot cancel out the next job that begins.
    asynchronousJobs = std::max(0, asynchronousJobs - 1);
    SetIsDoingAsynchronousWork(asynchronousJobs > 0);
}

// Can be called repeatedly: the child object and its source are reused, and just the volume and an
// existing clip are set again.
void DialogueInstruction::EnsureAudioSource() {
    engine::Object* holder = audioObject.Get();
    if (!holder) {
        holder = GetScene().CreateObject(SOUND_OBJECT_NAME, &GetObject().GetTransform());
        audioObject = engine::Ref<engine::Object>(holder);
    }
    engine::AudioSource* source = holder->GetComponent<engine::AudioSource>();
    if (!source) source = holder->AddComponent<engine::AudioSource>();
    // The sound has to wait for StartPlaying and must not start when the object becomes active.
    source->SetPlayOnAwake(false);
    source->SetVolume(volume);
    if (speechClip) source->SetClip(speechClip);
    audioSource = engine::Ref<engine::AudioSource>(source);
}

engine::AudioSource* DialogueInstruction::GetAudioSource() const { return audioSource.Get(); }
engine::Object* DialogueInstruction::AudioObject() const { return audioObject.Get(); }

std::string DialogueInstruction::FixPercent(const std::string& input) {
    static const engine::Regex percent(R"(%+\d+)");
    // Each match keeps its length: its first percent sign moves behind it.
    return percent.Replace(input, [](const engine::RegexMatch& m) {
        const std::string found = m.Text();
        return found.substr(1) + found.substr(0, 1);
    });
}

// The length is the spoken time, stretched by up to one second to let a short gesture finish. With
// a clip of 2 seconds at pitch 1 and an animation of 4.5 seconds, a is 3.6 and the result is 2 +
// min(1.6, 1) = 3 seconds. An animation of 6 seconds gives a = 4.8, which is over the limit of 4,
// and the result stays 2.
float DialogueInstruction::GetDialogueLength(float clipSeconds, float pitch, const MetaInfoItem* meta) {
    // A higher pitch plays the clip faster: 3 seconds at pitch 1.5 last 2. Pitch 0 is excluded to
    // avoid dividing by it.
    const float s = pitch != 0.0f ? clipSeconds / pitch : clipSeconds;
    const float a = 0.8f * AnimationSeconds(meta);
    if (a < 4.0f && a > s) return s + std::min(a - s, 1.0f);
    return s;
}

// A fixed time from the text comes first, then silence, then the clip. If none applies, as while
// speech is pending, the previous length stays. It must run again whenever the clip changes.
void DialogueInstruction::CalculateInstructionLength() {
    if (userDuration > 0.0f) {
        localInstructionLengthMS = MathHelp::ConvertTimeToMS(userDuration);
    } else if (isSilentDialogue) {
        const MetaInfoItem* meta = AnimationMetaData().get();
        // A silent line lasts as long as its animation's silence, so 45 frames give 1500 ms;
        // without metadata it lasts 1000 ms.
        localInstructionLengthMS = meta ? MathHelp::ConvertTimeToMS(static_cast<float>(meta->SilenceFrames) / 30.0f) : 1000;
    } else if (speechClip) {
        const engine::AudioSource* source = GetAudioSource();
        const float pitch = source ? source->Pitch() : 1.0f;
        localInstructionLengthMS =
            MathHelp::ConvertTimeToMS(GetDialogueLength(speechClip->Length(), pitch, AnimationMetaData().get()));
        if (playRecording) localInstructionLengthMS += RECORDING_EXTRA_MS;
    }
    presentationTimeMS = localInstructionLengthMS;
}

// ---- recordings ----

void DialogueInstruction::IntializeVoiceRecording(IFileWrapper* fileWrapper) {
    const std::string wavName = LineFileName(".wav");
    const std::string phonemeName = LineFileName(".phonemes");
    if (!fileWrapper || wavName.empty()) return;
    FileHandlePtr recording = fileWrapper->FindFile(manuscriptID, wavName);
    if (recording) {
        BeginAsynchronousWork();
        // ReadRecordedVoiceFile puts its reader on the audio object and gives up without one.
        EnsureAudioSource();
        StartRoutine(ReadRecordedVoiceFile(recording->FullName()));
    }
    FileHandlePtr phonemes = fileWrapper->FindFile(manuscriptID, phonemeName);
    if (!phonemes) {
        BeginAsynchronousWork();
        // Without a recording the path is empty, and the routine then just ends its job.
        StartRoutine(CalculatePhonemesFromRecording(recording ? recording->FullName() : std::string(), fileWrapper));
        return;
    }
    const std::optional<std::vector<PhonemeContainer>> list = PhonemeFile::DeserializePhonemes(*phonemes);
    // An unreadable phoneme file costs the line its mouth movement, while the voice started above
    // still loads.
    if (!list) {
        engine::Log::Warning(std::string(CLASS_NAME) + ": cannot read the phonemes " + phonemes->FullName());
        return;
    }
    SetLipSyncChannels(ChannelsFromPhonemes(*list, true));
}

RecordingStatePtr DialogueInstruction::StartVoiceRecording(InstructionTrack* mainTrack, FileHandlePtr wavFile,
                                                           FileHandlePtr phonemesFile, bool /*calibrating*/) {
    SetCurrentRecordingState(nullptr);
    ISceneInForce* scene = mainTrack ? ISceneInForce::At(mainTrack, Index()) : nullptr;
    // The scene can disappear during the recording, so the callbacks hold a reference to its
    // component and look up the interface again on each use.
    engine::Ref<engine::Component> sceneRef(dynamic_cast<engine::Component*>(scene));

    FileHandlePtr calibration;
    try {
        calibration = std::make_shared<NormalFileHandle>(FilePaths::MicrophoneCalibrationPath());
    } catch (const std::logic_error&) {
        // No save folder yet: only the shipped calibration.
    }
    // The user's own calibration is preferred; the shipped one is used when it does not exist.
    if (!calibration || !calibration->Exists()) {
        calibration = std::make_shared<InternalFileHandle>(FilePaths::PredefinedMicrophoneCalibrationsPath);
    }
    // These three settings are static and shared by the recording states, so a later call replaces
    // them for all of them.
    RecordingMachineBase::SetRecordingFilePath(wavFile);
    RecordingMachineBase::SetCalibrationFilePath(calibration);
    RecordingMachineBase::SetRecordingDevice(MicrophoneService::Device());

    // The line is stretched to the maximum so that it does not end while the user is still
    // speaking. The old length is kept for a recording that yields nothing.
    const std::int32_t rememberedLengthMS = localInstructionLengthMS;
    localInstructionLengthMS = MAX_RECORD_LENGTH;

    auto first = std::make_shared<BeginRecordingMachine>(RecordingMachineBase::MAX_RECORD_LENGTH);
    engine::Ref<DialogueInstruction> self(this);
    // Marks both the line and its scene. Each is looked up separately, so one of them being gone
    // does not stop the other from being updated.
    const auto markRecording = [self, sceneRef](bool recording) {
        if (DialogueInstruction* line = self.Get()) line->SetIsVoiceRecording(recording);
        if (auto* sceneInForce = dynamic_cast<ISceneInForce*>(sceneRef.Get())) sceneInForce->SetIsVoiceRecording(recording);
    };
    // The speaker's lips follow the phonemes heard while the user speaks; at the end the whole
    // recording becomes the line's lip sync.
    std::shared_ptr<VoiceRecordingAnimation> live;
    // Cleared first, so that a missing speaker or animation system leaves no clip of an earlier
    // recording; TriggerAnimations then builds its own.
    voiceRecordingClip = nullptr;
    ActorData* speaker = scene ? scene->GetActor(CharacterID()) : nullptr;
    if (IActorAnimations* animations = IActorAnimations::Current(); speaker && animations) {
        FacialClipPtr clip =
            animations->ConstructFacialClip(*speaker, "dialogue", ExpressionID(), speaker->Stance, InteractionAnimationType::Null);
        // If the clip has no speech form, neither the clip nor the live animation is set, and the
        // recording runs without moving lips.
        if (std::shared_ptr<IFacialAnimationClip> streamed = clip ? animations->AsSpeechClip(clip) : nullptr) {
            // The line plays while it is recorded: its speaker performs on this clip.
            voiceRecordingClip = clip;
            live = std::make_shared<VoiceRecordingAnimation>(
                streamed, speaker->FacialAnim, phonemesFile,
                [self](const AnimationChannelList& channels, const std::vector<PhonemeContainer>& phonemes, const FileHandlePtr& path) {
                    DialogueInstruction* line = self.Get();
                    if (!line || !path) return;
                    // A failed write is logged here and does not pass on into the code that calls
                    // back.
                    try {
                        line->SetRecordingLipSync(channels, phonemes, *path);
                    } catch (const std::exception& e) {
                        engine::Log::Error(std::string(CLASS_NAME) + ": the recording's phonemes could not be written: " + e.what());
                    }
                });
        }
    }
    voiceRecordingAnimation = live;
    first->SetStartCallback([markRecording, live] {
        markRecording(true);
        IMicrophoneDevice* device = RecordingMachineBase::Device;
        if (!live || !device) return;
        // The handlers share ownership of live, so it remains valid for the closing buffer even
        // after the stop callback has dropped the line's own pointer.
        device->AddHandlerToBufferChanged([live](const InternalBuffer& buffer) { live->UpdateAnimation(buffer); });
        device->AddHandlerToBufferFinished([live](const InternalBuffer& buffer) { live->FinalizeAnimation(buffer); });
    });
    first->SetStopCallback([self, markRecording, rememberedLengthMS](std::int32_t lengthMS) {
        // Runs before the line is checked, so the scene leaves its recording state even if the
        // line is gone.
        markRecording(false);
        DialogueInstruction* line = self.Get();
        if (!line) return;
        line->voiceRecordingAnimation.reset();
        line->voiceRecordingClip = nullptr;
        // The playhead moves on once the recorded time has passed; 0 means nothing usable.
        line->localInstructionLengthMS = lengthMS > 0 ? lengthMS : rememberedLengthMS;
    });
    return first;
}

// Loads the recording, runs the voice effects over it through a temporary file and loads the
// result. If any part of the effect step fails, the unprocessed recording becomes the clip. Every
// way out ends the job that IntializeVoiceRecording began.
engine::Routine DialogueInstruction::ReadRecordedVoiceFile(std::string recordingPath) {
    // From here until the end the line has no clip, so IsValid rejects it while the new sound is
    // loading.
    if (speechClip) speechClip->Destroy();
    speechClip = nullptr;
    engine::Object* holder = audioObject.Get();
    TTSObject* reader = holder ? holder->AddComponent<TTSObject>() : nullptr;
    if (!reader) {
        EndAsynchronousWork();
        co_return;
    }
    // Destroying the audio object also removes the reader, so the waits below check this reference
    // and stop instead of waiting for an answer that cannot come.
    engine::Ref<TTSObject> readerRef(reader);
    // Two levels of absence: an empty optional means no answer yet, a null clip inside it means
    // the file could not be loaded. The shared pointer keeps the slot alive for a late callback.
    auto original = std::make_shared<std::optional<engine::AudioClipPtr>>();
    reader->StartRoutine(reader->ReadAudioClip(recordingPath, [original](engine::AudioClipPtr clip) { *original = clip; }));
    while (!original->has_value() && readerRef) co_await engine::NextFrame{};
    engine::AudioClipPtr firstClip = original->has_value() ? **original : nullptr;
    if (!firstClip) {
        if (TTSObject* r = readerRef.Get()) GetScene().Destroy(r);
        EndAsynchronousWork();
        co_return;
    }

    // A factory that has been set replaces the standard pipeline.
    std::unique_ptr<ISoXPipeline> pipeline = pipelineFactory ? pipelineFactory() : std::make_unique<MobileSoXPipeline>();
    // The outer optional tells whether the pipeline has answered, the inner one whether it
    // produced a file.
    auto report = std::make_shared<std::optional<std::optional<std::string>>>();
    pipeline->Initialize(recordingPath, std::make_shared<const VoiceEffect>(voiceEffect), firstClip->Channels(),
                         firstClip->Frequency(), TTSSampleFormat::PCM16, FilePaths::TemporaryCachePath(),
                         [report](const std::optional<std::string>& out) {
                             // The pipeline may answer on another thread. The result is then
                             // posted to the main thread, so that the loop below does not read it
                             // while it is being written.
                             if (engine::MainThread::IsMainThread()) {
                                 *report = out;
                             } else {
                                 engine::MainThread::Post([report, out] { *report = out; });
                             }
                         });
    pipeline->ApplyEffect();
    // The deadline keeps a pipeline that does not answer from leaving the line busy for good; a
    // timeout is treated like a missing output file.
    const double deadline = engine::Time::RealtimeSinceStartup() + OUTSIDE_ANSWER_TIMEOUT_SECONDS;
    while (!report->has_value() && engine::Time::RealtimeSinceStartup() < deadline) co_await engine::NextFrame{};
    pipeline->Destroy();
    const std::optional<std::string> output = report->has_value() ? **report : std::nullopt;

    if (output && std::filesystem::exists(*output) && readerRef) {
        auto processed = std::make_shared<std::optional<engine::AudioClipPtr>>();
        readerRef->StartRoutine(
            readerRef->ReadAudioClip(*output, [processed](engine::AudioClipPtr clip) { *processed = clip; }));
        while (!processed->has_value() && readerRef) co_await engine::NextFrame{};
        std::error_code ec;
        // The output is only needed until it has been loaded. The error code form keeps a failed
        // deletion from throwing.
        std::filesystem::remove(*output, ec);
        // The processed clip can still be null here, which the test below catches.
        if (processed->has_value()) speechClip = **processed;
    } else {
        engine::Log::Info("DialogueInstruction::ReadRecordedVoiceFile no outsoxfile found: " + output.value_or(""));
    }
    if (!speechClip) {
        engine::Log::Info("Speechclip == null. Set speechClip to original audio");
        speechClip = firstClip;
    } else {
        // The raw clip is destroyed only when the processed one has taken its place; otherwise it
        // is the line's clip.
        firstClip->Destroy();
    }
    if (TTSObject* r = readerRef.Get()) GetScene().Destroy(r);
    if (engine::AudioSource* source = GetAudioSource()) source->SetClip(speechClip);
    EndAsynchronousWork();
    // The length depends on the new clip, and the subtitles below are spread over that clip, so
    // both follow its assignment.
    CalculateInstructionLength();
    if (lastAspectRatio) CalculateSubtitles(*lastAspectRatio);
}

// Runs the recording through the microphone device to get phonemes, sets the lip sync and stores
// them, so that the next load can read the file. The path, the file and the device are checked
// first, and the job is ended on each way out.
engine::Routine DialogueInstruction::CalculatePhonemesFromRecording(std::string recordingPath, IFileWrapper* fileWrapper) {
    IMicrophoneDevice* device = MicrophoneService::Device();
    if (recordingPath.empty() || !std::filesystem::exists(recordingPath) || !device) {
        if (!device) engine::Log::Error(std::string(CLASS_NAME) + ": no microphone device for the phonemes of a recording");
        EndAsynchronousWork();
        co_return;
    }
    // Shared with the callback, so an answer after the deadline still writes into valid memory. It
    // holds its own copy of the phonemes, since the buffer belongs to the caller.
    auto answer = std::make_shared<std::optional<std::pair<std::vector<PhonemeContainer>, bool>>>();
    device->CalculatePhonemesFromWav(std::make_shared<NormalFileHandle>(recordingPath),
                                     [answer](const InternalBuffer* buffer, bool success) {
                                         *answer = std::make_pair(buffer ? buffer->GetBufferData()
                                                                         : std::vector<PhonemeContainer>{},
                                                                  success && buffer != nullptr);
                                     });
    const double deadline = engine::Time::RealtimeSinceStartup() + OUTSIDE_ANSWER_TIMEOUT_SECONDS;
    while (!answer->has_value() && engine::Time::RealtimeSinceStartup() < deadline) co_await engine::NextFrame{};
    if (answer->has_value() && (*answer)->second) {
        const std::vector<PhonemeContainer>& phonemes = (*answer)->first;
        // Set before the file is written, so a failed write does not cost the line its mouth
        // movement in this session.
        SetLipSyncChannels(ChannelsFromPhonemes(phonemes, false));
        const std::string phonemeName = LineFileName(".phonemes");
        if (fileWrapper && !phonemeName.empty()) {
            try {
                FileHandlePtr file =
                    fileWrapper->CreateFile(manuscriptID.empty() ? phonemeName : manuscriptID + "/" + phonemeName);
                if (file) PhonemeFile::SerializePhonemes(*file, phonemes);
                engine::Log::Info("finished patching voice recording");
            } catch (const std::exception& e) {
                CrashHelp::Report(CLASS_NAME, e.what(), e);
            }
        }
    } else if (!answer->has_value()) {
        engine::Log::Error(std::string(CLASS_NAME) + ": the microphone device did not answer for " + recordingPath);
    }
    EndAsynchronousWork();
}

// ---- subtitles, length, validity ----

void DialogueInstruction::CalculateSubtitles(AspectRatio aspectRatio) {
    // Remembered before the checks, because the clip may still be missing. The loading code
    // repeats the call with this value when the clip arrives.
    lastAspectRatio = aspectRatio;
    if (!text.is_object() || cleanText.empty() || !speechClip) return;
    // Widescreen passes 32 to the parser and the other formats 16, so narrow pictures get half the
    // value.
    SubtitleParser parser(cleanText, speechClip->Length(), aspectRatio == AspectRatio::w16h9 ? 32 : 16);
    parser.Parse();
    std::vector<SubtitlePacket> cues = parser.GetPackets();
    SubtitleParser::JoinShortCues(cues);
    // A new list replaces the old one, so a holder of the previous pointer keeps an unchanged
    // list.
    subtitles = std::make_shared<std::vector<SubtitlePacket>>(std::move(cues));
}

// Copies the current local length, which is how a length changed by StartVoiceRecording or its
// stop callback reaches presentationTimeMS.
std::int32_t DialogueInstruction::CalculatePresentationTimeMS(InstructionTrack* /*mainTrack*/) {
    presentationTimeMS = localInstructionLengthMS;
    return presentationTimeMS;
}

bool DialogueInstruction::IsValid(InstructionTrack* parentTrack) {
    if (!parentTrack) return false;
    // A line that should speak is invalid until it has a clip: while speech is pending, after it
    // failed, and when the text was too long.
    if (!isSilentDialogue && !speechClip) return false;
    if (CharacterID().empty()) return false;
    // The scene is looked up on the main track, and the given track stands in when it has none.
    ISceneInForce* scene = ISceneInForce::At(parentTrack->MainTrack() ? parentTrack->MainTrack() : parentTrack, Index());
    return scene && scene->GetActor(CharacterID()) != nullptr;
}

// Adds the actor's id if the catalogue does not know it or is absent. Ids in GUID form are not
// reported. There is nothing to wait for, so the routine finishes on its first run.
engine::Routine DialogueInstruction::CheckMissingContent(engine::Json& missingContent) {
    const std::string id = CharacterID();
    IContentManager<ContentBase>* catalogue = Catalogue();
    if (!id.empty() && !StringHelp::IsGuid(id) && (!catalogue || !catalogue->ContainsContent(id))) {
        if (missingContent.is_array()) missingContent.push_back(id);
    }
    co_return;
}

// Describes the line's sound on the track's time axis. A container starting at 4000 ms with a clip
// of 2.5 seconds gives a curve from 4000 + CURVE_START_DELAY_MS to 6500 + CURVE_END_DELAY_MS.
// Without a clip the result is empty.
std::vector<std::shared_ptr<AudioCurve>> DialogueInstruction::GetAudioCurves(InstructionTrack* mainTrack) {
    if (!speechClip) return {};
    std::int32_t start = 0;
    if (mainTrack) {
        if (PlayableContainerPtr cell = mainTrack->GetActivePlayableContainer(Index())) start = cell->ContainerStartTime;
    }
    const engine::AudioSource* source = GetAudioSource();
    const float clipSeconds = speechClip->Length();
    engine::AudioClipPtr clip = speechClip;
    auto curve = std::make_shared<AudioCurve>(
        static_cast<float>(start + CURVE_START_DELAY_MS),
        static_cast<float>(start + MathHelp::ConvertTimeToMS(clipSeconds) + CURVE_END_DELAY_MS), clip->Frequency(),
        clipSeconds, source ? source->Volume() : volume, false, false, false, [clip] { return clip; });
    return {curve};
}

// ---- camera ----

engine::Json DialogueInstruction::GetDefaultCameraAction() {
    return {{"type",
             {{"id", static_cast<int>(CameraTypes::Dialogue)},
              {"name", CameraOptions::GetNiceNameForType(static_cast<int>(CameraTypes::Dialogue)).value_or("")}}}};
}

CameraDataList DialogueInstruction::GetDefaultCameraData(InstructionTrack* mainTrack) {
    // Cleared first, so that each early way out, and a scene with more than two actors, returns no
    // shot instead of an old one.
    cachedCameraData = {};
    ISceneInForce* scene = ISceneInForce::At(mainTrack, Index());
    if (CharacterID().empty() || !scene) return cachedCameraData;
    // The shots read the actors' live positions and directions, so the actors must be placed and
    // turned before the calculation.
    scene->UpdateActorPositions();
    scene->OrientCharacters();
    // The scene is shown for the calculation, and its earlier visibility is put back at the end.
    const bool wasShown = scene->ShowSceneInstance(true);
    DefaultCameraBehaviour* behaviour = scene->CameraBehaviour();
    ActorData* speaker = scene->GetActor(CharacterID());
    if (behaviour && speaker) {
        if (scene->ActorCount() == 1) {
            cachedCameraData = behaviour->CalculateSingleDialogueCamera(scene->SceneCameraMeta(), *speaker);
        } else if (scene->ActorCount() == 2) {
            const std::optional<std::string> other = scene->GetOppositeCharacterID(CharacterID());
            if (ActorData* listener = other ? scene->GetActor(*other) : nullptr) {
                cachedCameraData =
                    behaviour->CalculateTwoCharacterDialogueCamera(scene->SceneCameraMeta(), *speaker, *listener);
            }
        }
    }
    scene->ShowSceneInstance(wasShown);
    return cachedCameraData;
}

std::shared_ptr<CameraOptions> DialogueInstruction::GetCameraOptions(InstructionTrack* mainTrack) {
    ISceneInForce* scene = ISceneInForce::At(mainTrack, Index());
    if (!scene || !scene->HasSceneInstance()) return nullptr;
    // The dialogue shot is offered for each scene; the other types are added only if there is a
    // walkable grid.
    std::vector<CameraTypes> types = {CameraTypes::Dialogue};
    if (scene->HasWalkableGrid()) {
        for (CameraTypes t : {CameraTypes::PanRight, CameraTypes::PanLeft, CameraTypes::MoveForward,
                              CameraTypes::MoveBack, CameraTypes::WideShot, CameraTypes::Still}) {
            types.push_back(t);
        }
    }
    ActorData* speaker = scene->GetActor(CharacterID());
    const std::string speakerLocation = speaker ? speaker->LocationID : std::string();
    int selectedType = 0;
    std::string position = speakerLocation;
    std::string target = speakerLocation;
    const engine::Json camera = ParameterOrNull("camera");
    if (camera.is_object()) {
        // A missing entry and the id "default" both mean the speaker's own location; any other id
        // is taken as it is.
        auto idOf = [&camera](const char* name, const std::string& fallback) {
            auto it = camera.find(name);
            if (it == camera.end() || !it->is_object()) return fallback;
            const std::string id = IdOf(*it);
            return id == "default" ? fallback : id;
        };
        auto type = camera.find("type");
        if (type != camera.end() && type->is_object()) {
            auto id = type->find("id");
            // An id that is not an integer leaves the selected type at 0.
            if (id != type->end() && id->is_number_integer()) selectedType = id->get<int>();
        }
        position = idOf("position", speakerLocation);
        target = idOf("target", speakerLocation);
    }
    return std::make_shared<CameraOptions>(std::move(types), scene->Locations(), selectedType, position, target);
}

// ---- playing ----

std::int32_t DialogueInstruction::CalculateLookAtLengthMS(InstructionTrack* mainTrack) const {
    std::int32_t length = presentationTimeMS;
    if (!mainTrack) return length;
    const std::vector<InstructionTrack*> tracks =
        InstructionTrack::FindTracksOfType({TrackType::Dialogue, TrackType::Sound, TrackType::Music}, mainTrack);
    for (std::int32_t i = Index() + 1; i < mainTrack->GetNumberOfContainersInTrack(); ++i) {
        InstructionBase* following = nullptr;
        for (InstructionTrack* track : tracks) {
            if (!track->IsValidAtIndex(i)) continue;
            if (PlayableContainerPtr cell = track->GetContainerAtIndex(i)) following = cell->instruction.Get();
            // The first track that is valid at this index decides, so parallel entries are not
            // added twice.
            break;
        }
        if (!following) break;
        length += following->GetPlayLengthMS();
    }
    return length;
}

// FOVFactor is static and shared, so it is changed only by a line that carries the effect; other
// lines leave the current value in force.
void DialogueInstruction::ApplyBehaviours() {
    if (fovBehaviour) CameraExtension::FOVFactor = *fovBehaviour;
    StartTime = startTimeBehaviour.value_or(StartTime);
}

void DialogueInstruction::StartPlaying(InstructionTrack* mainTrack, std::int32_t /*currentTimeMS*/,
                                       std::int32_t /*containerStartTimeMS*/, CameraActionBase* previousAction,
                                       CameraActionBase* cameraAction) {
    // Done first, because the speaker's animation below starts at StartTime.
    ApplyBehaviours();
    InstructionBase* sceneInstruction = nullptr;
    ISceneInForce* scene = nullptr;
    if (mainTrack) {
        if (PlayableContainerPtr cell = mainTrack->GetPreviousValidPlayableContainer(Index() + 1)) {
            sceneInstruction = cell->instruction.Get();
            scene = dynamic_cast<ISceneInForce*>(sceneInstruction);
        }
    }
    if (!sceneInstruction) CrashHelp::Report(CLASS_NAME, "ParentScene is null.");
    ActorData* speaker = scene ? scene->GetActor(CharacterID()) : nullptr;
    if (!speaker) {
        CrashHelp::Report(CLASS_NAME, "Character is null.");
        // Without a speaker there is nothing to animate, but the sound below still plays from
        // where its object stands.
        scene = nullptr;
    }

    // While the user records the line, their own voice is the line's sound.
    if (!isSilentDialogue && !IsVoiceRecording()) {
        engine::AudioSource* source = GetAudioSource();
        if (source) {
            if (engine::Object* holder = audioObject.Get(); holder && speaker) {
                // The sound comes from where the speaker stands now, as the actor may have moved
                // since the source was created.
                holder->GetTransform().SetPosition(speaker->Position);
            }
            source->SetVolume(volume);
            if (speechClip) source->SetClip(speechClip);
            // Stopped and set back to the start, so that playing the line again does not continue
            // from the middle.
            source->Stop();
            source->SetTime(0.0f);
            source->Play();
        } else {
            CrashHelp::Report(CLASS_NAME, "Audiosource is null.");
        }
    }
    if (scene) {
        try {
            // During a recording the speaker performs on the clip whose lips follow the
            // microphone. Otherwise null is passed and TriggerAnimations builds the clip.
            TriggerAnimations(*scene, IsVoiceRecording() ? voiceRecordingClip : nullptr, previousAction, cameraAction,
                              CalculateLookAtLengthMS(mainTrack));
        } catch (const std::exception& e) {
            // An error in the animation is reported and playback goes on with the sound that has
            // already started.
            CrashHelp::Report(CLASS_NAME, e.what(), e);
        }
    }
}

// Starts the speaker's animation and gaze and, if the scene has a second actor with a matching
// listening animation, that actor's as well. The gazes mirror each other: the speaker's command
// names the listener as its partner, and the listener's names the speaker.
void DialogueInstruction::TriggerAnimations(ISceneInForce& scene, const std::shared_ptr<FacialAnimationClip>& actorClip,
                                            CameraActionBase* previousAction, CameraActionBase* cameraAction,
                                            std::int32_t lookatLengthMS) {
    ActorData* speaker = scene.GetActor(CharacterID());
    if (!speaker) return;
    const std::optional<std::string> otherID = scene.GetOppositeCharacterID(CharacterID());
    ActorData* listener = otherID ? scene.GetActor(*otherID) : nullptr;

    // Placed before the animation checks, so the scene gets its look-at target even if no
    // animation system is installed.
    scene.TriggerExtraLookAt(speaker->ActorObject.Get(), speaker->GetAveragedEyePosition(), lookatLengthMS);

    IActorAnimations* animations = IActorAnimations::Current();
    AnimationManager* manager = AnimationManager::Instance();
    if (!animations || !manager) {
        engine::Log::Error(std::string(CLASS_NAME) + ": no character animation is installed");
        return;
    }
    FacialClipPtr clip = actorClip;
    // A clip that was passed in already has its own mouth movement, so the stored lip sync is
    // added only to a clip built here, and only if the line speaks.
    if (!clip) {
        clip = animations->ConstructFacialClip(*speaker, "dialogue", ExpressionID(), speaker->Stance,
                                               InteractionAnimationType::Null);
        if (!isSilentDialogue && !IsVoiceRecording() && !LipSyncChannels().empty()) {
            animations->AddChannels(clip, LipSyncChannels());
        }
    }
    manager->SetCurrentlyPlayingInstructionIndex(Index());

    IPreviewCamera* preview = InstructionTrack::PreviewCamera();
    const engine::Transform* cameraTransform = preview ? preview->CameraTransform() : nullptr;
    const int behaviour = scene.LookatOverrideBehaviour();
    LookatCommandPtr speakerGaze = animations->MakeLookatCommand(behaviour, speaker, listener, cameraTransform,
                                                                 scene.GetTargetToLookAt(), lookatLengthMS);
    // Without a camera action the camera counts as moved.
    const bool cameraMoved = cameraAction ? cameraAction->DidCameraMove(previousAction, 1) : true;
    const MetaInfoItem* meta = AnimationMetaData().get();
    manager->PlayAnimation(CharacterID(), animations->MakeDialogueCommand(ExpressionID(), speaker->Stance, clip, StartTime),
                           speakerGaze, meta, cameraMoved);

    if (!listener) return;
    // The listening animation is chosen from the speaker's metadata; without one the listener is
    // left in its current animation.
    const MetaInfoItem* listenMeta = AnimationUtilities::GetListenMeta(meta);
    if (!listenMeta) return;
    FacialClipPtr listenClip =
        animations->ConstructFacialClip(*listener, "dialogue", listenMeta->ID, listener->Stance, InteractionAnimationType::Null);
    LookatCommandPtr listenerGaze = animations->MakeLookatCommand(behaviour, listener, speaker, cameraTransform,
                                                                  scene.GetTargetToLookAt(), lookatLengthMS);
    manager->PlayAnimation(listener->ActorID,
                           animations->MakeDialogueCommand(listenMeta->ID, listener->Stance, listenClip, 0.0f),
                           listenerGaze, listenMeta, cameraMoved);
}

// Poses both actors at previewTime, without sound, gaze or the stored lip sync. Unlike
// TriggerAnimations it gives the listener a pose in any case.
void DialogueInstruction::SetAnimationPreview(InstructionBase* sceneInForce, float previewTime) {
    auto* scene = dynamic_cast<ISceneInForce*>(sceneInForce);
    IActorAnimations* animations = IActorAnimations::Current();
    AnimationManager* manager = AnimationManager::Instance();
    if (!scene || !animations || !manager) return;
    ActorData* speaker = scene->GetActor(CharacterID());
    if (!speaker) return;
    const MetaInfoItem* meta = AnimationMetaData().get();
    FacialClipPtr clip =
        animations->ConstructFacialClip(*speaker, "dialogue", ExpressionID(), speaker->Stance, InteractionAnimationType::Null);
    manager->PlayPreview(CharacterID(), animations->MakeDialogueCommand(ExpressionID(), speaker->Stance, clip, previewTime),
                         meta);
    const std::optional<std::string> otherID = scene->GetOppositeCharacterID(CharacterID());
    ActorData* listener = otherID ? scene->GetActor(*otherID) : nullptr;
    if (!listener) return;
    const MetaInfoItem* listenMeta = AnimationUtilities::GetListenMeta(meta);
    AnimationCommandPtr command;
    if (listenMeta) {
        FacialClipPtr listenClip = animations->ConstructFacialClip(*listener, "dialogue", listenMeta->ID, listener->Stance,
                                                                   InteractionAnimationType::Null);
        command = animations->MakeDialogueCommand(listenMeta->ID, listener->Stance, listenClip, previewTime);
    } else {
        // Without a matching listening animation the listener shows "neutral", so no pose of an
        // earlier preview remains.
        command = animations->MakeDialogueCommand("neutral", listener->Stance, nullptr, previewTime);
    }
    manager->PlayPreview(listener->ActorID, command, listenMeta);
}

void DialogueInstruction::SelectInternal(InstructionTrack* parentTrack, SelectionLayer layer, std::int32_t, std::int32_t) {
    ISceneInForce::PreviewSelection(*this, parentTrack, layer);
}

void DialogueInstruction::OnPlaybackStopped(InstructionTrack* /*mainTrack*/) {
    if (engine::AudioSource* source = GetAudioSource()) source->Stop();
}

// Releases the pending request, the clip and the audio objects in any case. The recording flags
// and files are removed only if destroyData is set, so an ordinary unload keeps them.
void DialogueInstruction::OnDestroyed(bool destroyData, IFileWrapper* fileWrapper) {
    if (TTSObject* tts = ttsRequest.Get()) GetScene().Destroy(tts);
    ttsRequest = {};
    if (speechClip) speechClip->Destroy();
    speechClip = nullptr;
    if (engine::AudioSource* source = GetAudioSource()) GetScene().Destroy(source);
    // A reader still loading a recording sits on this object, so destroying it also ends the waits
    // in ReadRecordedVoiceFile.
    if (engine::Object* holder = audioObject.Get()) GetScene().Destroy(holder);
    audioSource = {};
    audioObject = {};
    if (!destroyData) return;
    // The flags are reset before the file wrapper is checked, so the stored entry no longer claims
    // a recording even if no file can be deleted.
    if (const JsonPtr parameters = Parameters()) {
        (*parameters)["isRecorded"] = false;
        (*parameters)["playRecording"] = false;
    }
    if (!fileWrapper) return;
    for (const char* extension : {".wav", ".phonemes"}) {
        const std::string name = LineFileName(extension);
        // A line without a valid GUID has no files of its own, so nothing is looked up or deleted
        // for it.
        if (name.empty()) continue;
        if (FileHandlePtr file = fileWrapper->FindFile(manuscriptID, name)) fileWrapper->DeleteFile(file->FullName());
    }
}

} // namespace qv
