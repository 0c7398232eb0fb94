/*
 * Reads the scene instruction's parameters into members, answers questions about cameras, time,
 * volume and sound from them and from the live scene, and takes the stage down again.
 * InitializeParameters fills the scene and actor tokens that the check for missing content and the
 * teardown later rely on. The scene instance belongs to the content database and can vanish
 * between frames, so the methods here test the reference before using it and fall back to null,
 * zero or an empty result. Teardown lets go of the grid first, then the actors, then the scene,
 * and may finally delete the user's picture files.
 */
#include "staging/SceneInstruction.h"

#include "staging/SceneInstructionTokens.h"
#include "staging/AnimateSceneObject.h"
#include "staging/AnimatedExtra.h"
#include "staging/AudioCurve.h"
#include "staging/CameraOptions.h"
#include "staging/CameraTypes.h"
#include "staging/ContentActorInstance.h"
#include "staging/Emitter.h"
#include "staging/LogicalGrid.h"
#include "staging/SetShaderTime.h"
#include "content/AudioSourceContainer.h"
#include "content/LocationContent.h"
#include "content/SceneContent.h"
#include "content/SceneInstance.h"
#include "manuscript/InstructionKindRegistry.h"
#include "manuscript/InstructionTrack.h"
#include "engine/Object.h"
#include "engine/Scene.h"
#include "host/startup/ContentServiceProvider.h"
#include "host/platform/CrashHelp.h"
#include "host/startup/IContentManager.h"
#include "host/files/IFileWrapper.h"
#include "host/helpers/StringHelp.h"

#include <algorithm>
#include <cctype>

namespace qv {
using namespace scene_tokens;
namespace {

constexpr const char* CLASS_NAME = "SceneInstruction";

// The member's value as text, as a boolean or a number would be written.
std::string TextOf(const engine::Json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_boolean()) return value.get<bool>() ? "True" : "False";
    if (value.is_null()) return {};
    return value.dump();
}

// The whole text must match: " true" with a space gives no value, and the caller then keeps what
// it had.
std::optional<bool> ParseBool(const std::string& text) {
    std::string lower;
    for (char c : text) lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    if (lower == "true") return true;
    if (lower == "false") return false;
    return std::nullopt;
}

// Only the plain 8-4-4-4-12 hex form: a GUID names files, so nothing else may reach a path.
bool IsPlainGuid(const std::string& text) {
    if (text.size() != 36) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        // Indexes 8, 13, 18 and 23 must be dashes and the other 32 hex digits. The cast is needed
        // because isxdigit is undefined for negative char values.
        if (dash ? text[i] != '-' : !std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
    }
    return true;
}

} // namespace

void SceneInstruction::Register(InstructionKindRegistry& registry) {
    LogicalGrid::RegisterType();
    Emitter::RegisterType();
    SetShaderTime::RegisterType();
    AnimateSceneObject::RegisterType();
    AnimatedExtra::RegisterType();
    // The factory adds the instruction as a component to the object it is handed and returns it as
    // the base type.
    registry.Register(TYPE, [](engine::Object& object) -> InstructionBase* { return object.AddComponent<SceneInstruction>(); });
}

// ---- parameters and type ----

void SceneInstruction::InitType() {
    SetInstructionType(TYPE);
    SetInstructionLayer(qv::InstructionLayer::Scene);
}

// Without parameters the members keep their values. A missing scene or actor is stored as null
// JSON, which overwrites an earlier token and which CheckMissingContent and OnDestroyed treat as
// nothing to look up or unload.
void SceneInstruction::InitializeParameters() {
    const JsonPtr parameters = Parameters();
    if (!parameters) return;
    const engine::Json& p = *parameters;
    const engine::Json* scene = Member(p, "scene");
    sceneJtoken = scene ? *scene : engine::Json();
    const engine::Json* actor1 = Member(p, "actor1");
    actor1JToken = actor1 ? *actor1 : engine::Json();
    const engine::Json* actor2 = Member(p, "actor2");
    actor2JToken = actor2 ? *actor2 : engine::Json();
    const engine::Json* guid = Member(p, "GUID");
    // Set even when the member is missing, so an old GUID cannot go on naming picture files.
    SetGuid(guid ? *guid : engine::Json());

    const engine::Json* volumeToken = Member(p, "volume");
    const std::string volumeText = volumeToken ? TextOf(*volumeToken) : std::string();
    // A text that is not empty proves the member exists, so the pointer may be followed here.
    // Numbers are read directly; other values go through their text, so 0.4 and "0.4" both
    // override the volume.
    if (!volumeText.empty() && volumeToken->is_number()) {
        userOverrideVolume = true;
        volume = volumeToken->get<float>();
    } else if (!volumeText.empty()) {
        try {
            // std::stof throws before the assignment, so "loud" leaves the volume as it was and
            // only clears the override. It also accepts a leading number: "0.5x" gives 0.5.
            volume = std::stof(volumeText);
            userOverrideVolume = true;
        } catch (const std::exception&) {
            userOverrideVolume = false;
        }
    } else {
        userOverrideVolume = false;
    }
    if (const engine::Json* texture = Member(p, "hasUserTexture")) {
        if (auto parsed = ParseBool(TextOf(*texture))) hasUserTexture = *parsed;
    }
    // Unlike the volume, a number written as a string is ignored here and fov keeps its value.
    if (const engine::Json* fovToken = Member(p, "fov"); fovToken && fovToken->is_number()) fov = fovToken->get<float>();
}

std::string SceneInstruction::SceneID() const { return IdOf(sceneJtoken); }

AudioSourceContainer* SceneInstruction::AmbienceSource() const {
    SceneInstance* scene = sceneInstance.Get();
    return scene ? scene->GetAudioSource() : nullptr;
}

std::int32_t SceneInstruction::SceneTimeMS(std::int32_t currentTimeMS, std::int32_t relativeStartTimeMS) {
    // Subtracted in 64 bits, as two 32-bit times can lie further apart than 32 bits hold. 1500 and
    // 2000 give 500; 2000000000 and -2000000000 give 4000000000, which is cut to INT32_MAX.
    const std::int64_t t = std::llabs(std::int64_t{currentTimeMS} - relativeStartTimeMS);
    return static_cast<std::int32_t>(std::min<std::int64_t>(t, INT32_MAX));
}

// The GUID comes from the parameters and becomes part of a file name, hence the strict check
// first. The extension must bring its own dot.
std::optional<std::string> SceneInstruction::UserTextureFileName(const std::string& extension) const {
    const engine::Json& guid = Guid();
    if (!guid.is_string() || !IsPlainGuid(guid.get<std::string>())) return std::nullopt;
    return guid.get<std::string>() + extension;
}

void SceneInstruction::ReportFailure(const std::exception& e) const { CrashHelp::Report(CLASS_NAME, e.what(), e); }

SceneInstruction::SceneInstruction() = default;
SceneInstruction::~SceneInstruction() = default;

// ---- time, validity, cameras ----

bool SceneInstruction::IsValid(InstructionTrack* /*mainTrack*/) { return static_cast<bool>(sceneInstance); }

// SetCameraTime has to come first for a camera's time to count; otherwise instructionPlayTimeMS
// applies, which starts at 2000. Without a live scene the last computed time is returned
// unchanged.
std::int32_t SceneInstruction::CalculatePresentationTimeMS(InstructionTrack* /*mainTrack*/) {
    if (sceneInstance) presentationTimeMS = timeOverrideCamera ? timeOverrideCamera->GetOverrideTimeMS() : instructionPlayTimeMS;
    return presentationTimeMS;
}

// Null, or an action that does not override the time, clears an earlier override.
void SceneInstruction::SetCameraTime(CameraActionBase* cameraAction) {
    timeOverrideCamera = cameraAction && cameraAction->OverridesTime() ? cameraAction : nullptr;
}

// This is the volume from the content's audio data, not the member that the user's setting goes
// into.
float SceneInstruction::GetDefaultVolume() { return sceneInstance && audioData ? audioData->Volume : 0.0f; }

// The result has the form GetCameraOptions reads back: the type's id is found, while the missing
// position and target count as "default" there.
engine::Json SceneInstruction::GetDefaultCameraAction() {
    const std::optional<std::string> name = CameraOptions::GetNiceNameForType(static_cast<int>(CameraTypes::Skip));
    return {{"type", {{"id", static_cast<int>(CameraTypes::Skip)}, {"name", name.value_or("Skip")}}}};
}

CameraDataList SceneInstruction::GetDefaultCameraData(InstructionTrack* /*mainTrack*/) {
    // Cleared first, so that an early return cannot leave the shot of an earlier scene in the
    // cache.
    cachedCameraData = nullptr;
    if (!sceneInstance) return nullptr;
    const SceneContent* record = sceneInstance->GetContentData();
    if (!record || !record->CameraMeta) return nullptr;
    // Made on first need and then kept, so later calls reuse the same behaviour.
    if (!cameraBehaviour) cameraBehaviour = BehaviourFor(sceneInstance->CameraBehaviourType);
    cachedCameraData = cameraBehaviour->CalculateSceneCamera(*record->CameraMeta);
    return cachedCameraData;
}

std::shared_ptr<CameraOptions> SceneInstruction::GetCameraOptions(InstructionTrack* /*mainTrack*/) {
    if (!sceneInstance) return nullptr;
    std::vector<CameraTypes> types{CameraTypes::Skip, CameraTypes::Establishing};
    // The moving and still shots are offered only while a walkable grid is there; without one the
    // choice is Skip or Establishing.
    if (gridInstance) {
        for (CameraTypes t : {CameraTypes::PanRight, CameraTypes::PanLeft, CameraTypes::MoveForward, CameraTypes::MoveBack,
                              CameraTypes::Still}) {
            types.push_back(t);
        }
    }
    CameraOptions::LocationList locations = Locations();
    const LocationContent* cameraLocation = sceneInstance->GetLocationByID(SceneInstance::CAMERA_LOCATION_ID);
    const std::string cameraLocationId = cameraLocation ? cameraLocation->ID : std::string();
    // Index 1 is the second location, the target used when none is chosen. A scene lacking it, or
    // lacking the camera location, yields an empty id instead.
    const LocationContent* second = sceneInstance->GetLocationByIndex(1);
    const std::string secondId = second ? second->ID : std::string();

    int selectedType = static_cast<int>(CameraTypes::Skip);
    std::string position = cameraLocationId;
    std::string target = secondId;
    const JsonPtr parameters = Parameters();
    if (const engine::Json* camera = parameters ? Member(*parameters, "camera") : nullptr) {
        const engine::Json* type = Member(*camera, "type");
        const engine::Json* typeId = type && type->is_object() ? Member(*type, "id") : nullptr;
        // Two different fallbacks: with no camera parameter at all the type stays Skip, but a
        // camera whose type has no integer id becomes Default.
        selectedType = typeId && typeId->is_number_integer() ? typeId->get<int>() : static_cast<int>(CameraTypes::Default);
        const engine::Json* p = Member(*camera, "position");
        position = p && p->is_object() ? IdOf(*p) : "default";
        const engine::Json* l = Member(*camera, "target");
        target = l && l->is_object() ? IdOf(*l) : "default";
        // A missing position and one whose id is literally "default" end up the same here,
        // replaced by the camera location; the target likewise by the second location.
        if (position == "default") position = cameraLocationId;
        if (target == "default") target = secondId;
    }
    return std::make_shared<CameraOptions>(std::move(types), std::move(locations), selectedType, position, target);
}

// ---- missing content and sound ----

engine::Routine SceneInstruction::CheckMissingContent(engine::Json& missingContent) {
    IContentManager<ContentBase>* catalogue = ContentServiceProvider::ContentDatabase();
    if (!missingContent.is_array()) missingContent = engine::Json::array();
    if (catalogue) {
        if (!sceneJtoken.is_null() && !catalogue->ContainsContent(SceneID())) missingContent.push_back(SceneID());
        for (const engine::Json* actor : {&actor1JToken, &actor2JToken}) {
            if (!HasId(*actor)) continue;
            const std::string id = IdOf(*actor);
            // Actor ids in GUID form are not looked up in the catalogue and so are not reported.
            if (!StringHelp::IsGuid(id) && !catalogue->ContainsContent(id)) missingContent.push_back(id);
        }
    }
    // The list is complete before this wait; the co_await also makes the function a coroutine.
    co_await engine::NextFrame{};
}

// Gives one curve or none. It starts with the scene's own container and runs to the start of the
// next actual one, or to the stop of the track's last container if there is none: own start 4000
// and next start 9000 give 4000 to 9000.
std::vector<std::shared_ptr<AudioCurve>> SceneInstruction::GetAudioCurves(InstructionTrack* mainTrack) {
    std::vector<std::shared_ptr<AudioCurve>> curves;
    AudioSourceContainer* source = AmbienceSource();
    if (!source || !mainTrack) return curves;
    PlayableContainerPtr own = mainTrack->GetActivePlayableContainer(Index());
    if (!own) return curves;
    std::int32_t stop = 0;
    if (PlayableContainerPtr next = mainTrack->GetNextActualContainer(Index())) {
        stop = next->ContainerStartTime;
    } else if (PlayableContainerPtr last = mainTrack->GetContainerAtIndex(mainTrack->GetNumberOfContainersInTrack() - 1)) {
        stop = last->ContainerStopTime;
    }
    // The mix-down reads the samples later, when the scene may be gone.
    curves.push_back(std::make_shared<AudioCurve>(static_cast<float>(own->ContainerStartTime), static_cast<float>(stop),
                                                  source->GetFrequency(), source->GetAudioLength(), volume, true, true, true,
                                                  [scene = sceneInstance]() -> engine::AudioClipPtr {
                                                      // The captured reference is resolved anew at each
                                                      // call, and the instruction itself is not captured.
                                                      // Once the scene is gone the result is a null clip.
                                                      SceneInstance* live = scene.Get();
                                                      AudioSourceContainer* ambience = live ? live->GetAudioSource() : nullptr;
                                                      return ambience ? ambience->LoadAudioData() : nullptr;
                                                  }));
    return curves;
}

// ---- destroying ----

void SceneInstruction::DeleteUserTextures(IFileWrapper* fileWrapper) {
    // The flag is cleared in the parameters as well as in the member, or the next
    // InitializeParameters would set it again. This happens even without a file store.
    if (const JsonPtr parameters = Parameters(); parameters && parameters->is_object()) (*parameters)["hasUserTexture"] = false;
    hasUserTexture = false;
    if (!fileWrapper) return;
    for (const char* extension : USER_TEXTURE_EXTENSIONS) {
        const std::optional<std::string> name = UserTextureFileName(extension);
        // Returning is enough here: the name fails because of the GUID, which is the same for the
        // other extensions.
        if (!name) return;
        // The exact name only: the store's deletes take no patterns.
        if (FileHandlePtr file = fileWrapper->FindFile(manuscriptID, *name)) fileWrapper->DeleteFile(file->FullName());
    }
}

// The order matters: unselecting runs while the references are still filled, and the references
// and the actor list are emptied only after what they lead to has been released.
void SceneInstruction::OnDestroyed(bool destroyData, IFileWrapper* fileWrapper) {
    UnselectInternal();
    userTexture.reset();
    if (LogicalGrid* grid = gridInstance.Get()) {
        // The clusters are reached through the grid, so they are destroyed before it.
        for (const auto& cluster : grid->clusters) {
            if (cluster) cluster->Destroy();
        }
        GetScene().Destroy(grid);
    }
    gridInstance = nullptr;
    if (engine::Object* group = gridVisualizerGroup.Get()) GetScene().Destroy(group);
    gridVisualizerGroup = nullptr;
    IContentManager<ContentBase>* catalogue = ContentServiceProvider::ContentDatabase();
    // The actors came with the scene, but are released even when the scene went before them.
    if (catalogue) {
        for (const auto& [id, actor] : Actors) {
            catalogue->UnloadContentInstance(id);
            // An entry may hold a null actor; its id is still unloaded. Forget is called only on
            // instances that are a ContentActorInstance.
            if (auto* content = actor ? dynamic_cast<ContentActorInstance*>(actor->ActorInstance.get()) : nullptr) {
                content->Forget();
            }
        }
    }
    // The extras are unloaded through the live instance, so this comes before the scene itself is
    // unloaded. A scene that is already gone skips both.
    if (SceneInstance* live = sceneInstance.Get(); live && catalogue) {
        live->UnloadExtras();
        if (!sceneJtoken.is_null()) catalogue->UnloadContentInstance(SceneID());
    }
    sceneInstance.Reset();
    Actors.clear();
    // Picture files go only when the data is to be destroyed. The store passed in wins over the
    // remembered one; if both are null, just the flags are cleared.
    if (destroyData) DeleteUserTextures(fileWrapper ? fileWrapper : fileStore);
}

} // namespace qv
