/*
 * Plays a sound that comes either from the content catalogue or from an imported audio file.
 * InitializeParameters has to run before Initialize, which reads Sound and, for catalogue content,
 * finishes in a callback that fills audioSource, volume and animation. PlayingSource and
 * SoundLength hide which of the two kinds is present, preferring the catalogue one, and the
 * playback methods build on them. OnDestroyed gives the catalogue instance back and releases the
 * imported audio.
 */
#include "staging/SoundInstruction.h"

#include "staging/AudioCurve.h"
#include "staging/CameraOptions.h"
#include "staging/CameraTypes.h"
#include "staging/ActorData.h"
#include "staging/IActorAnimations.h"
#include "staging/ISceneInForce.h"
#include "staging/ImportedAudioFiles.h"
#include "staging/ParameterText.h"

#include "content/AudioSourceContainer.h"
#include "content/ContentInstance.h"
#include "content/MusicContent.h"
#include "host/startup/ContentServiceProvider.h"
#include "manuscript/InstructionTrack.h"

#include "engine/AudioSource.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Scene.h"

#include <cmath>

namespace qv {

namespace {
// Rounds to the nearest millisecond, with halves going to the even neighbour in the default
// rounding mode: 0.0625 s becomes 62.
std::int32_t RoundMS(double seconds) { return static_cast<std::int32_t>(std::nearbyint(seconds * 1000.0)); }
} // namespace

void SoundInstruction::InitType() {
    SetInstructionType("sound");
    SetInstructionLayer(qv::InstructionLayer::Sound);
}

void SoundInstruction::InitializeParameters() {
    const JsonPtr parametersPtr = Parameters();
    // Missing or malformed parameters count as an empty object, which leaves Sound null, and
    // Initialize then loads nothing from the catalogue.
    const engine::Json parameters = parametersPtr && parametersPtr->is_object() ? *parametersPtr : engine::Json::object();
    ReadImportParameters(parameters);
    Sound = parameters.contains("sound") ? parameters["sound"] : engine::Json();
    if (!userOverrideVolume) volume = defaultVolume;
}

void SoundInstruction::Initialize(InstructionTrack* mainTrack, ManuscriptLoadState* loadState, IFileWrapper* fileWrapper,
                                  AnimatorInstance*, AnimatorInstance*, AnimatorInstance*) {
    if (PlaysImportedAudio()) {
        InitializeImportedSource(mainTrack, fileWrapper, false, importedSoundObject);
        return;
    }
    const std::string id = ParameterText::Id(Sound);
    IContentManager<ContentBase>* catalogue = ContentServiceProvider::ContentDatabase();
    if (Sound.is_null() || !catalogue) return;
    // Set before the request, since the callback clears it and might run during the call itself.
    SetIsDoingAsynchronousWork(true);
    // The instruction can be gone by the time the callback runs, so the callback holds a Ref and
    // checks it before touching any member.
    engine::Ref<SoundInstruction> self(this);
    catalogue->InstantiateContent(loadState, id, [self, id](ContentInstance* instance) {
        SoundInstruction* sound = self.Get();
        if (!sound) return;
        IContentManager<ContentBase>* database = ContentServiceProvider::ContentDatabase();
        const auto* record = database ? dynamic_cast<const SoundContent*>(database->GetContentData(id)) : nullptr;
        if (instance && instance->GetAudioSource()) {
            // Remembers that an instance has to be unloaded in OnDestroyed.
            sound->hasInstance = true;
            // The record's settings; the instance's source was made with the same ones.
            std::shared_ptr<AudioMetaData> settings =
                record && record->GetSoundData() ? record->GetSoundData() : instance->GetAudioSource()->GetAudioData();
            if (settings) {
                const AudioMetaData& meta = *settings;
                // Stored even if the user overrides the volume, so that InitializeParameters can
                // fall back to it once there is no override.
                sound->defaultVolume = meta.Volume;
                if (!sound->userOverrideVolume) sound->volume = meta.Volume;
                if (meta.Animation) sound->responeAnimation = *meta.Animation;
            }
            sound->audioSource = instance->GetAudioSource();
            sound->presentationTimeMS = 0;
        } else if (instance) {
            // Counted for us, but with nothing to play.
            if (database) database->UnloadContentInstance(id);
        }
        // Reached with or without an instance, so that a failed load does not leave the
        // instruction marked as busy.
        sound->SetIsDoingAsynchronousWork(false);
    });
}

engine::AudioSource* SoundInstruction::PlayingSource() const {
    if (audioSource) return audioSource->GetAudioSource();
    return importedAudio ? importedAudioSource.Get() : nullptr;
}

float SoundInstruction::SoundLength() const {
    if (audioSource) return audioSource->GetAudioLength();
    return importedAudio ? importedAudio->Length() : 0.0f;
}

// Restarts the source at a position in seconds. The volume is set on each start, which also undoes
// the muting done by OnPlaybackStopped.
void SoundInstruction::Play(float position) {
    engine::AudioSource* source = PlayingSource();
    if (!source) return;
    source->Stop();
    source->SetVolume(volume);
    source->SetTime(position);
    source->Play();
}

void SoundInstruction::StartPlaying(InstructionTrack*, std::int32_t, std::int32_t, CameraActionBase*, CameraActionBase*) {
    timeToStopMS = timeOverrideCamera ? timeOverrideCamera->GetOverrideTimeMS() : presentationTimeMS;
    Play(0.0f);
    isPlayingSound = true;
}

// Joins a sound part way through, for playback that did not begin at its start. Once the sound is
// playing, further calls return at once and do not restart it.
void SoundInstruction::PlayAtTime(InstructionTrack*, std::int32_t currentTimeMS, std::int32_t containerStartTimeMS) {
    if (isPlayingSound) return;
    const float length = SoundLength();
    const float elapsed = static_cast<float>(std::abs(currentTimeMS - containerStartTimeMS)) / 1000.0f;
    // A position past the end wraps round: with a 10 s sound, a start at 4000 and a current time
    // of 27000, 23 s have elapsed and play begins at 3 s. A length of zero is excluded because
    // fmod would give NaN.
    Play(length > 0.0f ? std::fmod(elapsed, length) : 0.0f);
    isPlayingSound = true;
}

void SoundInstruction::OnPlaybackStopped(InstructionTrack*) {
    if (audioSource) {
        if (engine::AudioSource* source = audioSource->GetAudioSource()) {
            source->SetVolume(0.0f);
            source->Pause();
        }
    } else if (engine::AudioSource* source = importedAudioSource.Get()) {
        source->Stop();
    }
    isPlayingSound = false;
}

// A catalogue sound becomes valid only after the callback of Initialize has delivered its source.
bool SoundInstruction::IsValid(InstructionTrack* mainTrack) {
    return mainTrack && (audioSource || importedAudio);
}

engine::Routine SoundInstruction::CheckMissingContent(engine::Json& missingContent) {
    AddMissingContent(Sound, missingContent);
    co_return;
}

// Keeps the camera's overriding time in presentationTimeMS, so it remains the answer if the
// override is later removed.
std::int32_t SoundInstruction::CalculatePresentationTimeMS(InstructionTrack*) {
    if (timeOverrideCamera) presentationTimeMS = timeOverrideCamera->GetOverrideTimeMS();
    return presentationTimeMS;
}

std::int32_t SoundInstruction::GetPlayLengthMS() {
    if (audioSource) return RoundMS(audioSource->GetAudioLength());
    if (importedAudio) return RoundMS(importedAudio->Length());
    return presentationTimeMS;
}

std::vector<std::shared_ptr<AudioCurve>> SoundInstruction::GetAudioCurves(InstructionTrack* mainTrack) {
    if ((!audioSource && !importedAudio) || !mainTrack) return {};
    PlayableContainerPtr cell = mainTrack->GetActivePlayableContainer(Index());
    const float startMS = cell ? static_cast<float>(cell->ContainerStartTime) : 0.0f;
    const float length = SoundLength();
    // A cell starting at 2000 with a 3.5 s sound gives 2000 + 3500 - 16 = 5484.
    const float stopMS = startMS + static_cast<float>(RoundMS(length)) - 16.0f;
    if (importedAudio) {
        engine::AudioClipPtr clip = importedAudio;
        return {std::make_shared<AudioCurve>(startMS, stopMS, clip->Frequency(), length, volume, false, false, false,
                                             [clip] { return clip; })};
    }
    // The samples are loaded only when the curve asks for them. The loader holds a plain pointer,
    // so it may be called only while the container exists.
    AudioSourceContainer* container = audioSource;
    return {std::make_shared<AudioCurve>(startMS, stopMS, container->GetFrequency(), length, volume, false, false, true,
                                         [container] { return container->LoadAudioData(); })};
}

// Previews the sound's response animation on the active actors, each in its own stance. Nothing
// happens if the instruction in force is not a scene or no animations are available.
void SoundInstruction::SetAnimationPreview(InstructionBase* sceneInForce, float previewTime) {
    auto* scene = dynamic_cast<ISceneInForce*>(sceneInForce);
    IActorAnimations* animations = IActorAnimations::Current();
    if (!scene || !animations) return;
    scene->PreviewOnActiveActors(
        [&](ActorData& actor) {
            FacialClipPtr clip = animations->ConstructFacialClip(actor, "idle", responeAnimation, actor.Stance,
                                                                 InteractionAnimationType::Null);
            return animations->MakeDialogueCommand(responeAnimation, actor.Stance, clip, previewTime);
        },
        AnimationMetaData().get());
}

void SoundInstruction::SelectInternal(InstructionTrack* parentTrack, SelectionLayer layer, std::int32_t, std::int32_t) {
    ISceneInForce::PreviewSelection(*this, parentTrack, layer);
}

void SoundInstruction::OnDestroyed(bool destroyData, IFileWrapper* fileWrapper) {
    IContentManager<ContentBase>* catalogue = ContentServiceProvider::ContentDatabase();
    // Sound must still name the content that Initialize loaded, as its id selects what is
    // unloaded. Clearing hasInstance below keeps a second call from unloading it twice.
    if (!importedAudio && hasInstance && catalogue) catalogue->UnloadContentInstance(ParameterText::Id(Sound));
    audioSource = nullptr;
    hasInstance = false;
    DestroyImportedAudio(destroyData, fileWrapper, importedSoundObject);
}

} // namespace qv
