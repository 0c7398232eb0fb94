/*
 * Loads a piece of music, starts it from its beginning or from a point within it, and stops it
 * with or without a fade. The sound comes either from intro and loop containers built out of a
 * catalogue instance, or from one imported clip, and the playing methods try the containers first.
 * Starting sets a playing flag that keeps PlayAtTime from restarting running music, and
 * FadeOutMusic clears it. Loading is asynchronous, so the containers, the volume taken from the
 * metadata and the validity of a catalogue piece are settled only when the callback has run.
 */
#include "staging/MusicInstruction.h"

#include "staging/AudioCurve.h"
#include "staging/AudioSourceExtension.h"
#include "staging/CameraOptions.h"
#include "staging/CameraTypes.h"
#include "staging/ActorData.h"
#include "staging/IActorAnimations.h"
#include "staging/ISceneInForce.h"
#include "staging/ImportedAudioFiles.h"
#include "staging/ParameterText.h"

#include "content/AudioSourceContainer.h"
#include "content/ContentInstance.h"
#include "host/startup/ContentServiceProvider.h"
#include "manuscript/InstructionTrack.h"
#include "manuscript/TrackType.h"

#include "engine/AudioSource.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Scene.h"
#include "engine/Time.h"

#include <cmath>

namespace qv {

// The length follows from the beat count, not from the file: 8 bars of 4 beats plus 2 extra beats
// at 120 beats per minute give 34 / 120 x 60 = 17 seconds, whatever the clip's own length.
float MusicInstruction::MusicalLength(const AudioMetaData& data, float clipLength) {
    if (data.BeatsPerMinute <= 0.0f) return clipLength;
    return (data.BeatsPerBar * data.Bars + data.ExtraBeats) / data.BeatsPerMinute * 60.0f;
}

void MusicInstruction::InitType() {
    SetInstructionType("music");
    SetInstructionLayer(qv::InstructionLayer::Music);
}

std::string MusicInstruction::MusicId() const { return ParameterText::Id(Music); }

// Parameters that are absent or not an object are read as an empty object. A missing "music"
// member leaves the token null, which Initialize takes as nothing to load from the catalogue.
void MusicInstruction::InitializeParameters() {
    const JsonPtr parametersPtr = Parameters();
    const engine::Json parameters = parametersPtr && parametersPtr->is_object() ? *parametersPtr : engine::Json::object();
    ReadImportParameters(parameters);
    Music = parameters.contains("music") ? parameters["music"] : engine::Json();
}

void MusicInstruction::Initialize(InstructionTrack* mainTrack, ManuscriptLoadState* loadState, IFileWrapper* fileWrapper,
                                  AnimatorInstance*, AnimatorInstance*, AnimatorInstance*) {
    // A recording that is to be played wins over the catalogue piece, which is then not requested
    // at all. Validity comes from OnImportedAudioRead in this case.
    if (PlaysImportedAudio()) {
        InitializeImportedSource(mainTrack, fileWrapper, true, importedAudioObject);
        return;
    }
    IContentManager<ContentBase>* catalogue = ContentServiceProvider::ContentDatabase();
    if (Music.is_null() || !catalogue) return;
    // Set before the request because the callback clears it; in the other order, a callback that
    // ran at once would leave the flag on.
    SetIsDoingAsynchronousWork(true);
    // The instruction can be destroyed while the content loads. The callback therefore goes
    // through this reference and gives up when it reads as null.
    engine::Ref<MusicInstruction> self(this);
    const std::string id = MusicId();
    catalogue->InstantiateContent(loadState, id, [self, id](ContentInstance* instance) {
        MusicInstruction* music = self.Get();
        if (!music) return;
        auto* piece = dynamic_cast<MusicInstance*>(instance);
        // Counted even when the instance is not a music piece, because OnDestroyed has to give
        // back whatever was instantiated under this id.
        if (instance) music->countedInstance = true;
        // The loop comes last, so its metadata decides the default volume when both sources exist:
        // an intro at 0.3 and a loop at 0.5 end with 0.5. The intro container is built with 0.3 in
        // that case, but the playing methods set the current volume on it again before it sounds.
        // A volume chosen by the user is left alone.
        for (MusicClipType type : {MusicClipType::Intro, MusicClipType::Loop}) {
            AudioSourceContainer* source = piece ? piece->GetAudioSource(type) : nullptr;
            if (!source) continue;
            const AudioMetaData meta = source->GetAudioData() ? *source->GetAudioData() : AudioMetaData{};
            music->defaultVolume = meta.Volume;
            if (!music->userOverrideVolume) music->volume = meta.Volume;
            auto container = std::make_unique<AudioContainer>(nullptr, music, source, std::make_shared<AudioMetaData>(meta),
                                                              MusicalLength(meta, source->GetAudioLength()), FADE_SECONDS,
                                                              music->volume);
            (type == MusicClipType::Intro ? music->introContainer : music->loopContainer) = std::move(container);
        }
        // A piece without sources (the "music stops" cue) is valid: it plays nothing, and starting
        // it hands over from the music before it.
        music->hasContentInstance = instance != nullptr;
        music->presentationTimeMS = 0;
        music->SetIsDoingAsynchronousWork(false);
    });
}

void MusicInstruction::StartPlaying(InstructionTrack*, std::int32_t, std::int32_t, CameraActionBase*, CameraActionBase*) {
    // IsDonePlaying compares against this value. With the 0 set on load it holds from the first
    // check, while the music itself goes on.
    timeToStopMS = presentationTimeMS;
    if (introContainer) {
        introContainer->SetVolume(volume);
        introContainer->Play(0.0f, 0.0f, false, false);
        if (loopContainer) {
            loopContainer->SetVolume(volume);
            // The intro's length is passed along so that the loop follows the intro instead of
            // sounding over it.
            loopContainer->Play(0.0f, introContainer->GetAudioLength(), false, true);
        }
    } else if (loopContainer) {
        loopContainer->SetVolume(volume);
        loopContainer->Play(0.0f, 0.0f, false, true);
    } else if (engine::AudioSource* source = importedAudio ? importedAudioSource.Get() : nullptr) {
        source->Stop();
        source->SetTime(0.0f);
        source->SetVolume(volume);
        source->Play();
    }
    isPlayingMusic = true;
}

// Joins the music partway through, for a playhead that lands inside its span. It does nothing
// while the music is already playing, so repeated calls do not restart it.
void MusicInstruction::PlayAtTime(InstructionTrack*, std::int32_t currentTimeMS, std::int32_t containerStartTimeMS) {
    if (isPlayingMusic) return;
    const float elapsed = static_cast<float>(std::abs(currentTimeMS - containerStartTimeMS)) / 1000.0f;
    if (loopContainer) {
        loopContainer->SetVolume(volume);
        const float loopLength = loopContainer->GetAudioLength();
        const float loopPosition = loopLength > 0.0f ? std::fmod(elapsed, loopLength) : 0.0f;
        // With an intro of 8 seconds and 3 elapsed, the intro starts at 3 and the loop is given
        // the remaining 5 to wait. The small tolerance keeps an elapsed time equal to the intro's
        // length in this branch.
        if (introContainer && elapsed < introContainer->GetAudioLength() + 0.001f) {
            introContainer->SetVolume(volume);
            introContainer->Play(elapsed, 0.0f, false, false);
            loopContainer->Play(0.0f, introContainer->GetAudioLength() - elapsed, false, true);
        } else {
            // The fade-in rises from silence to the playing volume.
            loopContainer->SetVolume(0.0f);
            loopContainer->Play(loopPosition, 0.0f, true, true);
        }
    } else if (engine::AudioSource* source = importedAudio ? importedAudioSource.Get() : nullptr) {
        const float length = importedAudio->Length();
        source->Stop();
        // A 12 second clip joined after 30 seconds starts at 6. The length check matters because
        // fmod by zero yields NaN.
        source->SetTime(length > 0.0f ? std::fmod(elapsed, length) : 0.0f);
        source->SetVolume(volume);
        source->Play();
    }
    isPlayingMusic = true;
}

// Compares the ids of the two pieces: a different one fades this music out, the same one cuts it
// at once so that the next instruction can take over. Without a next instruction the id stays
// empty, so a catalogue piece fades.
void MusicInstruction::UnselectActivePlaying(InstructionBase* playsNext) {
    std::string nextId;
    if (playsNext) {
        if (JsonPtr parameters = playsNext->Parameters(); parameters && parameters->is_object() && parameters->contains("music")) {
            nextId = ParameterText::Id((*parameters)["music"]);
        }
    }
    FadeOutMusic(MusicId() != nextId);
}

void MusicInstruction::FadeOutMusic(bool fade) {
    if (introContainer) introContainer->Stop(fade);
    if (loopContainer) loopContainer->Stop(fade);
    if (importedAudio) {
        if (fade) {
            AudioSourceExtension::FadeOut(importedAudioSource.Get(), FADE_SECONDS, *this);
        } else {
            // FadeOut was handed this instruction, so its routines are ended first; a fade still
            // under way would otherwise go on working on the source.
            StopAllRoutines();
            if (engine::AudioSource* source = importedAudioSource.Get()) source->Stop();
        }
    }
    isPlayingMusic = false;
}

engine::Routine MusicInstruction::CheckMissingContent(engine::Json& missingContent) {
    AddMissingContent(Music, missingContent);
    co_return;
}

// A time override counts only while the instruction is valid; otherwise the stored time is
// returned as it stands.
std::int32_t MusicInstruction::CalculatePresentationTimeMS(InstructionTrack* mainTrack) {
    if (IsValid(mainTrack) && timeOverrideCamera) presentationTimeMS = timeOverrideCamera->GetOverrideTimeMS();
    return presentationTimeMS;
}

// Describes the music's extent on the timeline in milliseconds. Music starting at 5000 with an 8
// second intro gives an intro curve from 5000 to 13000 and a loop curve from 13000 to the stop
// time. The curves load their samples later, through the function passed to each.
std::vector<std::shared_ptr<AudioCurve>> MusicInstruction::GetAudioCurves(InstructionTrack* mainTrack) {
    std::vector<std::shared_ptr<AudioCurve>> curves;
    InstructionTrack* track = InstructionTrack::FindTrackOfType(TrackType::Music, mainTrack);
    if (!track || !mainTrack) return curves;
    PlayableContainerPtr cell = track->GetActivePlayableContainer(Index());
    const float startMS = cell ? static_cast<float>(cell->ContainerStartTime) : 0.0f;
    float introMS = 0.0f;
    if (introContainer) {
        AudioSourceContainer* intro = introContainer->source();
        const float length = introContainer->GetAudioLength();
        introMS = std::nearbyint(length * 1000.0f);
        // The loader keeps a plain pointer to the source, so the curve can load only as long as
        // the content instance exists.
        curves.push_back(std::make_shared<AudioCurve>(startMS, startMS + introMS, intro->GetFrequency(), length, volume, false,
                                                      false, true, [intro] { return intro->LoadAudioData(); }));
    }
    if (!loopContainer && !importedAudio) return curves;
    float stopMS = 0.0f;
    if (PlayableContainerPtr next = track->GetNextActualContainer(Index())) {
        // Music lasts until the next music container starts or, if there is none, until the last
        // container of the main track stops.
        stopMS = static_cast<float>(next->ContainerStartTime);
    } else if (mainTrack->GetNumberOfContainersInTrack() > 0) {
        PlayableContainerPtr last = mainTrack->GetActivePlayableContainer(mainTrack->GetNumberOfContainersInTrack() - 1);
        stopMS = last ? static_cast<float>(last->ContainerStopTime) : startMS;
    }
    if (importedAudio) {
        // The local copy gives the loader the clip itself, independent of the member, which is
        // released on destruction.
        engine::AudioClipPtr clip = importedAudio;
        curves.push_back(std::make_shared<AudioCurve>(startMS + introMS, stopMS, clip->Frequency(), clip->Length(), volume, false,
                                                      true, false, [clip] { return clip; }));
    } else {
        AudioSourceContainer* loop = loopContainer->source();
        curves.push_back(std::make_shared<AudioCurve>(startMS + introMS, stopMS, loop->GetFrequency(),
                                                      loopContainer->GetAudioLength(), volume, false, true, true,
                                                      [loop] { return loop->LoadAudioData(); }));
    }
    return curves;
}

void MusicInstruction::SetAnimationPreview(InstructionBase* sceneInForce, float previewTime) {
    auto* scene = dynamic_cast<ISceneInForce*>(sceneInForce);
    IActorAnimations* animations = IActorAnimations::Current();
    if (!scene || !animations) return;
    scene->PreviewOnActiveActors(
        [&](ActorData& actor) { return animations->MakeSceneIdle(actor, animationToPlay, previewTime); },
        AnimationMetaData().get());
}

void MusicInstruction::SelectInternal(InstructionTrack* parentTrack, SelectionLayer layer, std::int32_t, std::int32_t) {
    ISceneInForce::PreviewSelection(*this, parentTrack, layer);
}

void MusicInstruction::OnDestroyed(bool destroyData, IFileWrapper* fileWrapper) {
    // The containers go first because they point at sources belonging to the catalogue instance
    // unloaded below.
    introContainer.reset();
    loopContainer.reset();
    IContentManager<ContentBase>* catalogue = ContentServiceProvider::ContentDatabase();
    // Has to run before DestroyImportedAudio, which releases the clip tested here. Clearing the
    // counted flag afterwards keeps a second call from unloading the instance twice.
    if (!importedAudio && countedInstance && catalogue) catalogue->UnloadContentInstance(MusicId());
    countedInstance = false;
    hasContentInstance = false;
    DestroyImportedAudio(destroyData, fileWrapper, importedAudioObject);
}

} // namespace qv
