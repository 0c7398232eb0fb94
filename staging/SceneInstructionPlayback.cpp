/*
 * Shows, plays and hides a scene that has already been loaded. Selecting activates the scene and
 * its actors, registers them with the AnimationManager and poses them; playing adds effects, idle
 * animations and ambience on top, and unselecting hides it all again. The methods work on the
 * members filled during loading, above all sceneInstance and Actors, and several do little or
 * nothing while there is no scene. The ambience routines run over several frames and take turns
 * through the shared isFadingMusic flag.
 */
#include "staging/SceneInstruction.h"

#include "staging/SceneInstructionTokens.h"
#include "staging/AnimationManager.h"
#include "staging/ContentActorInstance.h"
#include "staging/IActorAnimations.h"
#include "content/AudioSourceContainer.h"
#include "content/LocationContent.h"
#include "content/SceneContent.h"
#include "content/SceneInstance.h"
#include "content/ContentInstance.h"
#include "manuscript/IPreviewCamera.h"
#include "manuscript/InstructionTrack.h"
#include "animation/AnimationUtilities.h"
#include "engine/Camera.h"
#include "engine/Light.h"
#include "engine/Object.h"
#include "engine/Time.h"
#include "engine/Transform.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace qv {
using namespace scene_tokens;

// ---- selecting ----

void SceneInstruction::SetPreviewCameraBackground(bool sceneColour) {
    IPreviewCamera* preview = InstructionTrack::PreviewCamera();
    engine::Camera* camera = preview ? preview->CameraComponent() : nullptr;
    if (!camera) return;
    // Without a scene, or when the caller asks for it, the background falls back to opaque black.
    camera->SetBackgroundColor(sceneColour && sceneInstance ? sceneInstance->CameraClearColor
                                                            : engine::Color(0.0f, 0.0f, 0.0f, 1.0f));
}

// Brings the scene on stage in a fixed order: activate, dress with extras and picture, set the
// light, place the actors, then orient and pose them. Actors must be assigned to the
// AnimationManager before the preview is played on them by id.
void SceneInstruction::SelectInternal(InstructionTrack* parentTrack, SelectionLayer /*layer*/,
                                      std::int32_t currentTimeMS, std::int32_t relativeStartTimeMS) {
    if (!sceneInstance) return;
    try {
        if (engine::Object* group = gridVisualizerGroup.Get()) group->SetActive(true);
        sceneInstance->SetActive(true);
        // Falls back to the track stored by Initialize when the caller passes none.
        InstructionTrack* main = parentTrack ? parentTrack : track;
        sceneInstance->EnableExtras(main ? main->GetExtraDatabase().get() : nullptr, extrasEnabled, extrasAttentive);
        GiveExtrasTheirPaths();
        if (hasUserTexture && userTexture) {
            sceneInstance->SetUserTexture(userTexture.get());
        } else {
            sceneInstance->DisableUserTextures();
        }
        AnimationManager* animations = AnimationManager::Instance();
        // Drops the earlier assignments first, so that actors of another scene are not mixed with
        // the ones assigned below.
        if (animations) animations->ClearActors();

        if (engine::Transform* light = keyLight.Get()) {
            const SceneContent* record = sceneInstance->GetContentData();
            if (auto* component = light->GetObject().GetComponent<engine::Light>(); component && record && record->LightMeta) {
                // Zero means "not set" for both values and leaves the light as it is. A colour
                // counts as set once one channel differs from zero, so black with alpha 1 is
                // applied.
                if (record->LightMeta->KeyLightIntensity != 0.0f) component->SetIntensity(record->LightMeta->KeyLightIntensity);
                const engine::Color& c = record->LightMeta->KeyLightColor;
                if (c.r != 0.0f || c.g != 0.0f || c.b != 0.0f || c.a != 0.0f) component->SetColor(c);
            }
        }
        // Skipped during playback, where StartPlaying starts the effects itself after selecting.
        if (!IsPlaying()) ResetSceneEffects(SceneTimeMS(currentTimeMS, relativeStartTimeMS));

        // Spreads the actors evenly over one cycle so that they do not walk in step: four actors
        // get 0, 0.25, 0.5 and 0.75. The test for an empty map avoids a division by zero.
        const float walkingStep = Actors.empty() ? 0.0f : 1.0f / static_cast<float>(Actors.size());
        float walkingOffset = 0.0f;
        for (const auto& [id, actor] : Actors) {
            if (!actor) continue;
            engine::Object* object = actor->ActorObject.Get();
            // The stored object reference can go stale, so it is fetched again from the content
            // instance. If that has none either, the exception ends the selection and is reported
            // by the handler below.
            if (!object) {
                auto* content = dynamic_cast<ContentActorInstance*>(actor->ActorInstance.get());
                if (content && content->Instance()) actor->ActorObject = content->Instance()->Instance.Get();
                object = actor->ActorObject.Get();
                if (!object) throw std::runtime_error("The object of actor " + id + " is gone");
            }
            if (actor->ActorInstance) actor->ActorInstance->SetActive(true);
            object->GetTransform().SetPosition(actor->Position);
            object->GetTransform().SetEulerAngles(actor->Rotation);
            const LocationContent* location = sceneInstance->GetLocationByID(actor->LocationID);
            if (animations) {
                animations->AssignActor(object, actor->ActorID, actor->Stance, location && location->WalkingLocation,
                                        walkingOffset);
            }
            walkingOffset += walkingStep;
        }
        // Comes after the loop, because the stored rotation set there would overwrite any turn
        // made earlier.
        OrientCharacters();
        SetAnimationPreview(nullptr, AnimationUtilities::CalculatePreviewTime(AnimationMetaData().get()));
        SetPreviewCameraBackground(true);
    } catch (const std::exception& e) {
        ReportFailure(e);
    }
}

// Poses the actors with one common time, unlike PlayIdleOnActors, which staggers them. Actors
// without an object or without an idle are passed over.
void SceneInstruction::SetAnimationPreview(InstructionBase* /*previousScene*/, float previewTime) {
    AnimationManager* animations = AnimationManager::Instance();
    if (!animations) return;
    for (const auto& [id, actor] : Actors) {
        if (!actor || !actor->ActorObject.Get()) continue;
        if (AnimationCommandPtr idle = MakeSceneIdle(*actor, previewTime)) {
            animations->PlayPreview(actor->ActorID, idle, AnimationMetaData().get());
        }
    }
}

// Hides what SelectInternal showed but unloads nothing, so the scene can be selected again. The
// camera background is reset even when there is no scene.
void SceneInstruction::UnselectInternal() {
    if (sceneInstance) {
        if (engine::Object* group = gridVisualizerGroup.Get()) group->SetActive(false);
        sceneInstance->SetActive(false);
        sceneInstance->DisableExtras();
        for (const auto& [id, actor] : Actors) {
            if (actor && actor->ActorInstance) actor->ActorInstance->SetActive(false);
        }
    }
    SetPreviewCameraBackground(false);
}

void SceneInstruction::SelectBackward(const SelectionCallback& /*onSelect*/) {}

// ---- playing ----

void SceneInstruction::StartPlaying(InstructionTrack* mainTrack, std::int32_t currentTimeMS,
                                    std::int32_t relativeStartTimeMS, CameraActionBase* previousAction,
                                    CameraActionBase* cameraAction) {
    try {
        // Selecting comes first, so that scene and actors are in place before effects, idles and
        // ambience start on them.
        Select(mainTrack, SelectionLayer::Front, currentTimeMS, relativeStartTimeMS);
        OrientCharacters();
        PlaySceneEffects(SceneTimeMS(currentTimeMS, relativeStartTimeMS));
        PlayIdleOnActors(previousAction, cameraAction);
        FadeInAmbience();
    } catch (const std::exception& e) {
        ReportFailure(e);
    }
}

// Gives null when no animation maker is registered or it makes none; both callers test for that
// before playing.
AnimationCommandPtr SceneInstruction::MakeSceneIdle(ActorData& actor, float offset) const {
    IActorAnimations* made = IActorAnimations::Current();
    return made ? made->MakeSceneIdle(actor, idleAnimationName, offset) : nullptr;
}

// The pointers are borrowed from Actors and hold only as long as their entries stay there. Empty
// entries are left out, so the result can be shorter than the map.
std::vector<ActorData*> SceneInstruction::ActorsOnStage() const {
    std::vector<ActorData*> placed;
    placed.reserve(Actors.size());
    for (const auto& [id, actor] : Actors) {
        if (actor) placed.push_back(actor.get());
    }
    return placed;
}

void SceneInstruction::PlayIdleOnActors(CameraActionBase* previousAction, CameraActionBase* cameraAction) {
    AnimationManager* animations = AnimationManager::Instance();
    if (!animations) return;
    try {
        animations->SetCurrentlyPlayingInstructionIndex(Index());
        // Without a camera action the camera counts as moved.
        const bool cameraMoved = cameraAction ? cameraAction->DidCameraMove(previousAction, 1) : true;
        const float count = static_cast<float>(std::max<std::size_t>(1, Actors.size()));
        int i = 0;
        for (const auto& [id, actor] : Actors) {
            engine::Object* object = actor ? actor->ActorObject.Get() : nullptr;
            // The index advances before the object is checked, so a missing actor does not shift
            // the phase of the others. Three actors get offsets of 0, 1/3 and 2/3.
            const float offset = static_cast<float>(i++) / count;
            if (!object) continue;
            if (AnimationCommandPtr idle = MakeSceneIdle(*actor, offset)) {
                animations->PlayAnimation(actor->ActorID, idle, nullptr, AnimationMetaData().get(), cameraMoved);
            }
        }
    } catch (const std::exception& e) {
        ReportFailure(e);
    }
}

// Joins playback at an arbitrary moment, for example after a jump. It restarts silent ambience at
// the matching position and sets the effects to the same time.
void SceneInstruction::PlayAtTime(InstructionTrack* /*mainTrack*/, std::int32_t currentTimeMS,
                                  std::int32_t relativeStartTimeMS) {
    // Subtracting in 64 bits keeps two distant 32-bit times from overflowing. A current time of
    // 12000 with a start of 9500 gives 2500 ms.
    const std::int64_t t = std::llabs(std::int64_t{currentTimeMS} - relativeStartTimeMS);
    AudioSourceContainer* audioSource = AmbienceSource();
    if (audioSource && !IsVoiceRecording() && !audioSource->IsPlayingAudio()) {
        if (isFadingMusic) audioSource->StopAudio();
        audioSource->SetVolume(volume);
        const float length = audioSource->GetAudioLength();
        const float seconds = static_cast<float>(t) / 1000.0f;
        // Wraps the position for ambience shorter than the elapsed time: 2.5 seconds into a 2
        // second sound starts at 0.5. A length of zero starts at the beginning, as fmod by zero
        // gives no number.
        audioSource->PlayAudio(length > 0.0f ? std::fmod(seconds, length) : 0.0f);
    }
    // The 64-bit difference may exceed the range of the parameter, so it is capped before the
    // cast.
    PlaySceneEffects(static_cast<std::int32_t>(std::min<std::int64_t>(t, INT32_MAX)));
    OrientCharacters();
}

bool SceneInstruction::IsDonePlaying(std::int32_t playedTimeMS) {
    // An override from the camera replaces the instruction's own play time altogether. The limit
    // itself counts as done: with 4000 ms, 3999 is not finished and 4000 is.
    if (timeOverrideCamera) return playedTimeMS >= timeOverrideCamera->GetOverrideTimeMS();
    return playedTimeMS >= instructionPlayTimeMS;
}

void SceneInstruction::UnselectActivePlaying(InstructionBase* nextPlaying) {
    const std::string thisId = SceneID();
    std::string nextId;
    if (nextPlaying) {
        if (const JsonPtr next = nextPlaying->Parameters()) {
            if (const engine::Json* scene = Member(*next, "scene")) nextId = IdOf(*scene);
        }
    }
    // The ambience keeps playing when the next instruction uses the same scene, which avoids a dip
    // in the sound between the two.
    if (thisId != nextId) FadeOutAmbience();
    Unselect();
}

void SceneInstruction::OnPlaybackStopped(InstructionTrack* /*mainTrack*/) {
    // Stopped with the film, so that the next play starts them again at its own time.
    if (sceneInstance) {
        sceneInstance->StopAllEffects();
        sceneInstance->StopAllExtras();
    }
    // The fade is a routine and can still be lowering the volume after the scene has been hidden
    // below.
    FadeOutAmbience();
    UnselectInternal();
}

void SceneInstruction::FadeInAmbience() { StartRoutine(FadeInRoutine()); }

void SceneInstruction::FadeOutAmbience() { StartRoutine(FadeOutRoutine()); }

// Waits for a running fade to end, then takes the flag with no suspension in between, so two
// waiting fades cannot both start. The sound begins at its start and rises from whatever volume
// the source has.
engine::Routine SceneInstruction::FadeInRoutine() {
    while (isFadingMusic) co_await engine::NextFrame{};
    isFadingMusic = true;
    // Looked up again after every frame: the scene may be released while the fade runs.
    if (AudioSourceContainer* start = AmbienceSource()) start->PlayAudio(0.0f);
    for (AudioSourceContainer* source = AmbienceSource(); source && source->GetVolume() < volume; source = AmbienceSource()) {
        source->SetVolume(std::min(volume, source->GetVolume() + AMBIENCE_FADE_SPEED * engine::Time::DeltaTime()));
        co_await engine::NextFrame{};
    }
    // Settles on the exact target, also for a source that was louder than it and therefore skipped
    // the loop.
    if (AudioSourceContainer* source = AmbienceSource()) source->SetVolume(volume);
    // Reached even when the source vanished during the fade; a flag left set would make later
    // fades wait for ever.
    isFadingMusic = false;
}

engine::Routine SceneInstruction::FadeOutRoutine() {
    while (isFadingMusic) co_await engine::NextFrame{};
    isFadingMusic = true;
    AudioSourceContainer* first = AmbienceSource();
    // During a voice recording the sound is cut at once, since a slow fade would be heard in it.
    if (first && IsVoiceRecording()) {
        first->StopAudio();
    } else if (first) {
        for (AudioSourceContainer* source = first; source && source->GetVolume() > 0.0f; source = AmbienceSource()) {
            source->SetVolume(source->GetVolume() - AMBIENCE_FADE_SPEED * engine::Time::DeltaTime());
            co_await engine::NextFrame{};
        }
        // The last step can ask for a volume below zero, so it is set to exactly zero here. The
        // next fade-in reads that value and climbs from silence.
        if (AudioSourceContainer* source = AmbienceSource()) {
            source->StopAudio();
            source->SetVolume(0.0f);
        }
    }
    isFadingMusic = false;
}

} // namespace qv
