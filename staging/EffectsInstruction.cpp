/*
 * Applies a document's list of effects to whatever plays after them: start points, the
 * field-of-view factor, and fades drawn through a post-processing material. InitializeParameters
 * reads the list and Initialize fetches the material; selecting and playing then both go through
 * UpdateShaderKeywords, which turns each effect into keywords and fade settings. Playing also
 * starts FadeRoutine, which moves the material's _Fade value frame by frame. The material is held
 * weakly, so each use has to cope with it being gone. Start points and the field-of-view factor
 * live outside this object, so changes to them are recorded and undone in OnDestroyed.
 */
#include "staging/EffectsInstruction.h"

#include "staging/CameraExtension.h"
#include "staging/CameraOptions.h"
#include "staging/CameraTypes.h"
#include "staging/SceneInstruction.h"

#include "content/LocationContent.h"
#include "content/SceneInstance.h"
#include "manuscript/InstructionKindRegistry.h"
#include "manuscript/InstructionTrack.h"
#include "manuscript/PlayableContainer.h"
#include "manuscript/RenderTime.h"
#include "manuscript/TrackType.h"

#include "engine/Color.h"
#include "engine/Material.h"
#include "engine/Object.h"
#include "engine/Shader.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace qv {
namespace {

// A function-local static is built on first use, so the order of static initialization does not
// matter. Replacing the source affects later Initialize calls only; an instruction keeps the
// material it already fetched.
EffectsInstruction::MaterialSource& Source() {
    static EffectsInstruction::MaterialSource source;
    return source;
}

// One fade effect as data. UpdateShaderKeywords enables the keywords in on, disables those in off,
// then sets the optional material values. Without a color the material's _Color stays as it was.
struct Row {
    const char* name;
    std::vector<const char*> on;
    std::vector<const char*> off;
    std::optional<engine::Color> color;
    bool pixelSize;
    // True for the fade-in rows, so _Fade already holds the fade's first value before FadeRoutine
    // takes its first step.
    bool fadeZero;
    EffectsInstruction::FadeType fade;
};

// A pair such as Fade_ON and Fade_OFF is switched by naming one half in on and the other in off; a
// new row must do the same, or both halves could end up enabled. Names are compared exactly,
// including case.
const std::vector<Row>& FadeRows() {
    using F = EffectsInstruction::FadeType;
    const engine::Color black{0, 0, 0, 1};
    const engine::Color white{1, 1, 1, 1};
    static const std::vector<Row> rows = {
        {"FadeOutB", {"Fade_ON"}, {"Fade_OFF"}, black, false, false, F::FadeOut},
        {"FadeOutW", {"Fade_ON"}, {"Fade_OFF"}, white, false, false, F::FadeOut},
        {"FadeInB", {"FadeBl_OFF", "Fade_ON"}, {"FadeBl_ON", "Fade_OFF"}, black, false, true, F::FadeIn},
        {"FadeInW", {"FadeBl_OFF", "Fade_ON"}, {"FadeBl_ON", "Fade_OFF"}, white, false, true, F::FadeIn},
        {"FadeInP", {"Fade_OFF", "FadeBl_OFF", "FadeP_ON"}, {"Fade_ON", "FadeBl_ON", "FadeP_OFF"}, black, true, true, F::FadeIn},
        {"FadeOutP", {"Fade_OFF", "FadeBl_OFF", "FadeP_ON"}, {"Fade_ON", "FadeBl_ON", "FadeP_OFF"}, white, true, false, F::FadeOut},
        {"FadeInBl", {"Fade_OFF", "FadeP_OFF", "FadeBl_ON"}, {"Fade_ON", "FadeP_ON", "FadeBl_OFF"}, std::nullopt, false, true, F::FadeIn},
        {"FadeOutBl", {"Fade_OFF", "FadeP_OFF", "FadeBl_ON"}, {"Fade_ON", "FadeP_ON", "FadeBl_OFF"}, std::nullopt, false, false, F::FadeOut},
    };
    return rows;
}

// Gives the main track behind a track, or the track itself when it has none; null stays null.
// Index() is used against the main track's containers, so entry points pass through here first.
InstructionTrack* MainOf(InstructionTrack* track) { return track && track->MainTrack() ? track->MainTrack() : track; }

} // namespace

void EffectsInstruction::SetPostProcessingMaterialSource(MaterialSource source) { Source() = std::move(source); }
bool EffectsInstruction::HasPostProcessingMaterialSource() { return static_cast<bool>(Source()); }

void EffectsInstruction::RegisterKind(InstructionKindRegistry& registry) {
    registry.Register(TYPE, [](engine::Object& o) -> InstructionBase* { return o.AddComponent<EffectsInstruction>(); });
}

float EffectsInstruction::EffectValue(const engine::Json& effect) {
    // For anything but an object this yields end() too, so a wrong type and a missing member share
    // one exit.
    const auto value = effect.is_object() ? effect.find("EffectValue") : effect.end();
    if (value == effect.end()) return 0.0f;
    if (value->is_number()) return value->get<float>();
    if (!value->is_string()) return 0.0f;
    const std::string text = value->get<std::string>();
    char* end = nullptr;
    // strtof reports through end where it stopped reading: "0.5" is consumed whole and gives 0.5,
    // while "0.5s" stops at the s and counts as 0. "inf" and "1e99" are consumed whole but are not
    // finite, so they also give 0.
    const float parsed = std::strtof(text.c_str(), &end);
    // Only a whole number text counts; anything else is 0.
    if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(parsed)) return 0.0f;
    return parsed;
}

// ---- the material ----

engine::Material* EffectsInstruction::Material() const { return postProcessingMaterial.lock().get(); }

void EffectsInstruction::SetFade(float value) const {
    if (auto material = postProcessingMaterial.lock()) material->SetFloat("_Fade", value);
}

// Switches the three keyword pairs to their OFF half and sets _Fade to 1, the value a finished
// fade also rests on. UpdateShaderKeywords begins with this so that keywords of an earlier fade do
// not linger.
void EffectsInstruction::ResetFade() const {
    auto material = postProcessingMaterial.lock();
    if (!material) return;
    for (const char* pair : {"Fade", "FadeP", "FadeBl"}) {
        material->DisableKeyword(std::string(pair) + "_ON");
        material->EnableKeyword(std::string(pair) + "_OFF");
    }
    material->SetFloat("_Fade", 1.0f);
}

// ---- the instruction's operations ----

CameraDataList EffectsInstruction::GetDefaultCameraData(InstructionTrack* mainTrack) {
    // Cleared first, so a missing track or an empty neighbour gives empty data and not the result
    // of an earlier call.
    cachedCameraData = {};
    InstructionTrack* main = MainOf(mainTrack);
    // At index 3 this reads container 2 of the main track; at index 0 it stays at container 0 and
    // does not go negative.
    const std::int32_t previous = std::max(0, Index() - 1);
    if (main && previous < main->GetNumberOfContainersInTrack()) {
        PlayableContainerPtr cell = main->GetActivePlayableContainer(previous);
        if (cell && cell->instruction) cachedCameraData = cell->instruction->GetCachedCameraData();
    }
    return cachedCameraData;
}

std::shared_ptr<CameraOptions> EffectsInstruction::GetCameraOptions(InstructionTrack* mainTrack) {
    InstructionTrack* main = MainOf(mainTrack);
    // The cast gives null when the parent is some other kind of instruction, and the method then
    // returns null: without a scene instance there are no locations to offer.
    auto* scene = main ? dynamic_cast<SceneInstruction*>(InstructionTrack::FindParentInstruction(main, Index())) : nullptr;
    SceneInstance* instance = scene ? scene->GetSceneInstance() : nullptr;
    if (!instance) return nullptr;
    std::vector<CameraTypes> types{CameraTypes::Default};
    // The movement types are offered only when the scene has a walkable grid. Default stays first
    // and Skip last in both cases.
    if (scene->HasWalkableGrid()) {
        for (CameraTypes t : {CameraTypes::PanRight, CameraTypes::PanLeft, CameraTypes::MoveForward, CameraTypes::MoveBack,
                              CameraTypes::Still}) {
            types.push_back(t);
        }
    }
    types.push_back(CameraTypes::Skip);
    const LocationContent* cameraLocation = instance->GetLocationByID(SceneInstance::CAMERA_LOCATION_ID);
    const std::string cameraLocationId = cameraLocation ? cameraLocation->ID : std::string();
    const LocationContent* second = instance->GetLocationByIndex(1);
    const std::string secondId = second ? second->ID : std::string();

    int selectedType = 0;
    // These fallbacks hold when the document has no "camera" object: the scene's camera location
    // as position, and the location at index 1 as target. Either is an empty string if the scene
    // lacks that location.
    std::string position = cameraLocationId;
    std::string target = secondId;
    const engine::Json camera = ParameterOrNull("camera");
    if (camera.is_object()) {
        // Returns "default" for a missing or malformed entry, which is swapped for the matching
        // fallback below. An id that is not a string is written out as JSON text, so 7 becomes "7"
        // and can be compared with string ids.
        const auto idOf = [&camera](const char* name) -> std::string {
            const auto it = camera.find(name);
            if (it == camera.end() || !it->is_object()) return "default";
            const auto id = it->find("id");
            if (id == it->end()) return "default";
            return id->is_string() ? id->get<std::string>() : id->dump();
        };
        const auto type = camera.find("type");
        if (type != camera.end() && type->is_object()) {
            const auto id = type->find("id");
            if (id != type->end() && id->is_number_integer()) selectedType = id->get<int>();
        }
        position = idOf("position");
        target = idOf("target");
        if (position == "default") position = cameraLocationId;
        if (target == "default") target = secondId;
    }
    return std::make_shared<CameraOptions>(std::move(types), scene->Locations(), selectedType, position, target);
}

engine::Json EffectsInstruction::GetDefaultCameraAction() {
    return {{"type",
             {{"id", static_cast<int>(CameraTypes::Default)},
              {"name", CameraOptions::GetNiceNameForType(static_cast<int>(CameraTypes::Default)).value_or("")}}}};
}

void EffectsInstruction::InitializeParameters() {
    // Starting from empty makes a repeated call replace the list. Entries that are not objects are
    // dropped here, so the later member lookups run on objects only.
    effects.clear();
    const engine::Json list = ParameterOrNull("effectsName");
    if (!list.is_array()) return;
    for (const engine::Json& effect : list) {
        if (effect.is_object()) effects.push_back(effect);
    }
}

void EffectsInstruction::Initialize(InstructionTrack* mainTrack, ManuscriptLoadState*, IFileWrapper*, AnimatorInstance*,
                                    AnimatorInstance*, AnimatorInstance*) {
    // Without a source the pointer stays empty; start points and the field-of-view factor still
    // work, and the material calls do nothing.
    postProcessingMaterial = Source() ? Source()() : nullptr;
    if (auto material = postProcessingMaterial.lock()) {
        // If the shader is not found, the material keeps the one it has.
        if (engine::Shader* shader = engine::Shader::Find(globalShaderPath)) material->SetShader(shader);
        material->EnableKeyword("FXAA_OFF");
        material->DisableKeyword("FXAA_ON");
    }
    presentationTimeMS = 0;
    // Puts the following instructions at start point 0 and records them in changedStartTimes,
    // before any effect asks for another value.
    SetStartTime(mainTrack, 0.0f);
}

void EffectsInstruction::SetStartTime(InstructionTrack* mainTrack, float value) {
    InstructionTrack* main = MainOf(mainTrack);
    if (!main) return;
    const float start = std::clamp(value, 0.0f, 1.0f);
    const std::vector<InstructionTrack*> tracks = InstructionTrack::FindTracksOfType({TrackType::Dialogue, TrackType::Action}, main);
    const std::int32_t last = main->GetNumberOfContainersInTrack() - 1;
    // Only containers after this one are touched. The other tracks may be shorter than the main
    // track or have gaps, so each index is checked per track.
    for (std::int32_t i = Index() + 1; i <= last; ++i) {
        for (InstructionTrack* track : tracks) {
            if (!track || i >= track->GetNumberOfContainersInTrack() || !track->IsValidAtIndex(i)) continue;
            PlayableContainerPtr cell = track->GetContainerAtIndex(i);
            InstructionBase* instruction = cell ? cell->instruction.Get() : nullptr;
            if (!instruction) continue;
            // Overwritten on each hit, so after the loops it refers to the last instruction
            // touched.
            nextInstruction = engine::Ref<InstructionBase>(instruction);
            instruction->StartTime = start;
            // Selecting and playing both come back here, so an instruction is recorded only once;
            // otherwise the list would grow with every replay.
            const bool known = std::any_of(changedStartTimes.begin(), changedStartTimes.end(),
                                           [instruction](const engine::Ref<InstructionBase>& r) { return r.Get() == instruction; });
            if (!known) changedStartTimes.emplace_back(instruction);
        }
    }
}

void EffectsInstruction::UpdateShaderKeywords(InstructionTrack* mainTrack) {
    ResetFade();
    for (const engine::Json& effect : effects) {
        const auto nameIt = effect.find("EffectName");
        if (nameIt == effect.end() || !nameIt->is_string()) continue;
        const std::string name = nameIt->get<std::string>();
        const float v = EffectValue(effect);
        if (name == "SetStartTime") {
            SetStartTime(mainTrack, v);
            continue;
        }
        if (name == "SetFov") {
            // The factor is static and outlives this object, so changedFov notes that it has to be
            // reset. A value of 2 is cut to 1.5, and a missing value, read as 0, becomes 0.5.
            CameraExtension::FOVFactor = std::clamp(v, 0.5f, 1.5f);
            changedFov = true;
            continue;
        }
        const auto row = std::find_if(FadeRows().begin(), FadeRows().end(), [&name](const Row& r) { return name == r.name; });
        // An unknown effect name is skipped without stopping the effects after it.
        if (row == FadeRows().end()) continue;
        if (engine::Material* material = Material()) {
            for (const char* keyword : row->on) material->EnableKeyword(keyword);
            for (const char* keyword : row->off) material->DisableKeyword(keyword);
            if (row->color) material->SetColor("_Color", *row->color);
            if (row->pixelSize) material->SetFloat("_PixelSizeFar", 100.0f);
            if (row->fadeZero) material->SetFloat("_Fade", 0.0f);
        }
        // Set even when there is no material. With several fades in the list, the last one decides
        // the type and the duration.
        fadeType = row->fade;
        normalizedFadeDuration = std::clamp(v, 0.0f, 1.0f);
    }
}

void EffectsInstruction::PlayAtTime(InstructionTrack* mainTrack, std::int32_t currentTimeMS, std::int32_t) {
    InstructionTrack* main = MainOf(mainTrack);
    if (!main || Index() >= main->GetNumberOfContainersInTrack()) return;
    PlayableContainerPtr cell = main->GetActivePlayableContainer(Index());
    // Effects run only if the container has not begun before the current time: one starting at
    // 2000 ms is played from 1500 or 2000, but not from 2500.
    if (cell && cell->ContainerStartTime >= currentTimeMS) PlayEffects(main);
}

void EffectsInstruction::StartPlaying(InstructionTrack* mainTrack, std::int32_t, std::int32_t, CameraActionBase*,
                                      CameraActionBase*) {
    PlayEffects(MainOf(mainTrack));
}

void EffectsInstruction::PlayEffects(InstructionTrack* mainTrack) {
    deltaTime = 0.0f;
    // Taken before the routine starts, so its first delta is measured from this call and not from
    // an earlier playback.
    previousRenderTimeMS = RenderTime::GetCurrentTimeMS();
    UpdateShaderKeywords(mainTrack);
    // Keywords are applied again on every call, but the fade starts once per playback;
    // OnPlaybackStopped clears fadeDone for the next one.
    if (fadeType == FadeType::None || fadeDone || !mainTrack) return;
    const std::int32_t last = mainTrack->GetNumberOfContainersInTrack() - 1;
    if (Index() + 1 > last) return;
    PlayableContainerPtr faded;
    // Looks for the first later instruction that has a length. The last container is accepted even
    // without one, so the search can still end with a candidate.
    for (std::int32_t i = Index() + 1; i <= last; ++i) {
        PlayableContainerPtr cell = mainTrack->GetActivePlayableContainer(i);
        if (!cell || !cell->instruction) continue;
        // Instructions without a length of their own (effects, sounds, music) are not faded.
        if (cell->instruction->CalculatePresentationTimeMS(mainTrack) > 0 || i == last) {
            faded = cell;
            break;
        }
    }
    if (!faded || !faded->instruction) return;
    const std::int32_t start = faded->ContainerStartTime;
    const float lengthSeconds = static_cast<float>(faded->instruction->GetPlayLengthMS()) / 1000.0f;
    StartRoutine(FadeRoutine(start, lengthSeconds));
    fadeDone = true;
}

// Each call moves the reference time forward, so a second call in the same frame would measure
// almost nothing. FadeRoutine calls it once after each frame it waits for.
void EffectsInstruction::UpdateDeltaTime() {
    const std::int32_t clock = RenderTime::GetCurrentTimeMS();
    deltaTime = static_cast<float>(clock - previousRenderTimeMS) / 1000.0f;
    previousRenderTimeMS = clock;
}

engine::Routine EffectsInstruction::FadeRoutine(std::int32_t startTimeMS, float instructionLengthSeconds) {
    // Whole seconds are enough here: current and begin are both built on base, so only their
    // difference decides how long the wait is.
    const float base = static_cast<float>(startTimeMS / 1000);
    float current = base;
    const float fadeLength = instructionLengthSeconds * normalizedFadeDuration;
    const bool fadeOut = fadeType == FadeType::FadeOut;
    const float target = fadeOut ? 1.0f : 0.0f;
    // A fade-out ends with the instruction. With base 2, a length of 4 s and a duration of 0.25,
    // fadeLength is 1 s and begin is 5, so it waits 3 s. A fade-in starts almost at once, after
    // the first frames that move the clock.
    const float begin = fadeOut ? base + instructionLengthSeconds - fadeLength : base + 0.001f;
    SetFade(target);
    while (current < begin) {
        co_await engine::NextFrame{};
        UpdateDeltaTime();
        current += deltaTime;
    }
    float f = 0.0f;
    // A zero fadeLength skips the loop, which also keeps the division below from dividing by zero.
    while (f < fadeLength) {
        // With target 1 the value falls from 1 towards 0; with target 0 the absolute value makes
        // it rise from 0 towards 1. Halfway through, both give 0.5.
        SetFade(std::fabs(target - f / fadeLength));
        co_await engine::NextFrame{};
        UpdateDeltaTime();
        f += deltaTime;
    }
    // Also after a fade-out the value goes back to 1, so what plays next is not left faded.
    SetFade(1.0f);
}

void EffectsInstruction::SelectInternal(InstructionTrack* parentTrack, SelectionLayer, std::int32_t, std::int32_t) {
    UpdateShaderKeywords(MainOf(parentTrack));
    // The fade-in rows leave _Fade at 0, and no routine runs on selection to raise it, so it is
    // set to 1 here.
    SetFade(1.0f);
}

void EffectsInstruction::OnPlaybackStopped(InstructionTrack*) {
    fadeDone = false;
    // Stopped before _Fade is set, since a routine still running would write its own value again
    // on the next frame.
    StopAllRoutines();
    SetFade(1.0f);
}

engine::Routine EffectsInstruction::CheckMissingContent(engine::Json&) { co_return; }

void EffectsInstruction::ResetBehaviours() {
    // Instructions may have been destroyed since they were recorded, so each reference is checked.
    // The start point goes to 0, not to a remembered earlier value.
    for (const engine::Ref<InstructionBase>& changed : changedStartTimes) {
        if (InstructionBase* instruction = changed.Get()) instruction->StartTime = 0.0f;
    }
    changedStartTimes.clear();
    if (InstructionBase* next = nextInstruction.Get()) next->StartTime = 0.0f;
    nextInstruction = nullptr;
    // Without changedFov, destroying an effect that never touched the shared factor would undo one
    // set by another effect.
    if (changedFov) CameraExtension::FOVFactor = 1.0f;
    changedFov = false;
}

void EffectsInstruction::OnDestroyed(bool, IFileWrapper*) {
    // Routines go first, so that no later frame can write to the material after ResetFade has
    // cleaned it up.
    StopAllRoutines();
    ResetBehaviours();
    ResetFade();
}

} // namespace qv
