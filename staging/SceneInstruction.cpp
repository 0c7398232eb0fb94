#include "staging/SceneInstruction.h"

#include "staging/AnimateSceneObject.h"
#include "staging/AnimatedExtra.h"
#include "staging/AnimationManager.h"
#include "staging/AudioCurve.h"
#include "staging/CameraOptions.h"
#include "staging/CameraTypes.h"
#include "staging/ContentActorInstance.h"
#include "staging/DefaultCameraBehaviour.h"
#include "staging/Emitter.h"
#include "staging/FrontFacingBehaviour.h"
#include "staging/FrontLockedBehaviour.h"
#include "speech/IFacialAnimation.h"
#include "staging/IActorAnimations.h"
#include "staging/LogicalGrid.h"
#include "staging/Pathfinder.h"
#include "staging/SceneLocationOption.h"
#include "staging/SetShaderTime.h"

#include "content/AudioSourceContainer.h"
#include "content/ContentInstance.h"
#include "characters/shadow/BaseContactShadow.h"
#include "content/DovinaCCInstance.h"
#include "content/ExtraCharacterDatabase.h"
#include "content/LocationContent.h"
#include "content/SceneContent.h"
#include "content/SceneInstance.h"
#include "contentfile/BytesStream.h"
#include "contentfile/EngineGridClusterNode.h"
#include "contentfile/ProtocolBufferSerializer.h"
#include "manuscript/IPreviewCamera.h"
#include "manuscript/InstructionKindRegistry.h"
#include "manuscript/InstructionTrack.h"
#include "manuscript/PlayableContainer.h"

#include "animation/AnimationUtilities.h"
#include "content/AnimatorInstance.h"
#include "engine/Animator.h"
#include "engine/Avatar.h"
#include "engine/Camera.h"
#include "engine/Light.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Scene.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "host/startup/ContentServiceProvider.h"
#include "host/platform/CrashHelp.h"
#include "host/startup/IContentManager.h"
#include "host/files/IFileWrapper.h"
#include "host/helpers/StringHelp.h"
#include "host/helpers/TransformHelp.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <span>
#include <stdexcept>

namespace qv {
namespace {

constexpr const char* CLASS_NAME = "SceneInstruction";

// The "id" of a token as text: a string as it is, any other value in its JSON form; empty without one.
std::string IdOf(const engine::Json& token) {
    if (!token.is_object()) return {};
    auto id = token.find("id");
    if (id == token.end() || id->is_null()) return {};
    return id->is_string() ? id->get<std::string>() : id->dump();
}

bool HasId(const engine::Json& token) {
    if (!token.is_object()) return false;
    auto id = token.find("id");
    return id != token.end() && !id->is_null();
}

const engine::Json* Member(const engine::Json& object, const char* name) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(name);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

// The member's value as text, as a boolean or a number would be written.
std::string TextOf(const engine::Json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_boolean()) return value.get<bool>() ? "True" : "False";
    if (value.is_null()) return {};
    return value.dump();
}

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
        if (dash ? text[i] != '-' : !std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
    }
    return true;
}

std::unique_ptr<DefaultCameraBehaviour> BehaviourFor(CameraBehaviourTypes type) {
    switch (type) {
    case CameraBehaviourTypes::FrontFacing: return std::make_unique<FrontFacingBehaviour>();
    case CameraBehaviourTypes::FrontLocked: return std::make_unique<FrontLockedBehaviour>();
    default: return std::make_unique<DefaultCameraBehaviour>();
    }
}

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

} // namespace

void SceneInstruction::Register(InstructionKindRegistry& registry) {
    LogicalGrid::RegisterType();
    Emitter::RegisterType();
    SetShaderTime::RegisterType();
    AnimateSceneObject::RegisterType();
    AnimatedExtra::RegisterType();
    registry.Register(TYPE, [](engine::Object& object) -> InstructionBase* { return object.AddComponent<SceneInstruction>(); });
}

// ---- parameters and type ----

void SceneInstruction::InitType() {
    SetInstructionType(TYPE);
    SetInstructionLayer(qv::InstructionLayer::Scene);
}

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
    SetGuid(guid ? *guid : engine::Json());

    const engine::Json* volumeToken = Member(p, "volume");
    const std::string volumeText = volumeToken ? TextOf(*volumeToken) : std::string();
    if (!volumeText.empty() && volumeToken->is_number()) {
        userOverrideVolume = true;
        volume = volumeToken->get<float>();
    } else if (!volumeText.empty()) {
        try {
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
    if (const engine::Json* fovToken = Member(p, "fov"); fovToken && fovToken->is_number()) fov = fovToken->get<float>();
}

std::string SceneInstruction::SceneID() const { return IdOf(sceneJtoken); }

AudioSourceContainer* SceneInstruction::AmbienceSource() const {
    SceneInstance* scene = sceneInstance.Get();
    return scene ? scene->GetAudioSource() : nullptr;
}

std::int32_t SceneInstruction::SceneTimeMS(std::int32_t currentTimeMS, std::int32_t relativeStartTimeMS) {
    const std::int64_t t = std::llabs(std::int64_t{currentTimeMS} - relativeStartTimeMS);
    return static_cast<std::int32_t>(std::min<std::int64_t>(t, INT32_MAX));
}

std::optional<std::string> SceneInstruction::UserTextureFileName(const std::string& extension) const {
    const engine::Json& guid = Guid();
    if (!guid.is_string() || !IsPlainGuid(guid.get<std::string>())) return std::nullopt;
    return guid.get<std::string>() + extension;
}

void SceneInstruction::ReportFailure(const std::exception& e) const { CrashHelp::Report(CLASS_NAME, e.what(), e); }

// ---- initialising ----

void SceneInstruction::AddContentRequest() { ++pendingContentRequests; }

void SceneInstruction::EndContentInstantiateRequest() {
    if (pendingContentRequests > 0) --pendingContentRequests;
    if (pendingContentRequests != 0) return;
    for (auto& [id, actor] : Actors) {
        if (actor) MoveActorToLocation(*actor);
    }
    SetIsDoingAsynchronousWork(false);
}

void SceneInstruction::Initialize(InstructionTrack* mainTrack, ManuscriptLoadState* loadState, IFileWrapper* fileWrapper,
                                  AnimatorInstance* animator, AnimatorInstance* extrasAnimator,
                                  AnimatorInstance* dovinaAnimator) {
    track = mainTrack;
    fileStore = fileWrapper;
    try {
        const JsonPtr parameters = Parameters();
        const engine::Json& p = parameters ? *parameters : engine::Json::object();
        std::vector<PendingActor> pending;
        Actors.clear();
        const engine::Json* location1 = Member(p, "location1");
        const engine::Json* location2 = Member(p, "location2");
        if (HasId(actor1JToken) && location1) pending.push_back({IdOf(actor1JToken), actor1JToken, *location1});
        if (HasId(actor2JToken) && location2) {
            const std::string id = IdOf(actor2JToken);
            const bool sameActor = std::any_of(pending.begin(), pending.end(), [&](const PendingActor& a) { return a.id == id; });
            const bool sameLocation = location1 && IdOf(*location2) == IdOf(*location1);
            if (!sameActor && !sameLocation) pending.push_back({id, actor2JToken, *location2});
        }
        if (const engine::Json* e = Member(p, "extrasEnabled"); e && e->is_boolean()) extrasEnabled = e->get<bool>();
        if (const engine::Json* e = Member(p, "extrasAttentive"); e && e->is_boolean()) extrasAttentive = e->get<bool>();
        if (sceneJtoken.is_null()) return;

        IContentManager<ContentBase>* catalogue = ContentServiceProvider::ContentDatabase();
        if (!catalogue) {
            engine::Log::Error("SceneInstruction: no content catalogue for scene " + SceneID());
            return;
        }
        SetIsDoingAsynchronousWork(true);
        AddContentRequest();
        engine::Ref<SceneInstruction> self(this);
        catalogue->InstantiateContent(loadState, SceneID(),
                                      [self, sceneId = SceneID(), mainTrack, loadState, fileWrapper, animator,
                                       extrasAnimator, dovinaAnimator, pending = std::move(pending)](ContentInstance* instance) {
                                          SceneInstruction* scene = self.Get();
                                          if (!scene) {
                                              // Arrived for an instruction that is gone: handed straight back.
                                              auto* c = ContentServiceProvider::ContentDatabase();
                                              if (instance && c) c->UnloadContentInstance(sceneId);
                                              return;
                                          }
                                          scene->OnSceneInstantiated(instance, mainTrack, loadState, fileWrapper, animator,
                                                                     extrasAnimator, dovinaAnimator, pending);
                                      });
    } catch (const std::exception& e) {
        ReportFailure(e);
        // The manuscript waits while this is set: a failed start must not hold it for ever.
        pendingContentRequests = 0;
        SetIsDoingAsynchronousWork(false);
    }
}

void SceneInstruction::OnSceneInstantiated(ContentInstance* instance, InstructionTrack* mainTrack,
                                           ManuscriptLoadState* loadState, IFileWrapper* fileWrapper,
                                           AnimatorInstance* animator, AnimatorInstance* extrasAnimator,
                                           AnimatorInstance* dovinaAnimator, std::vector<PendingActor> pending) {
    auto* scene = dynamic_cast<SceneInstance*>(instance);
    if (!scene) {
        // Not a scene: handed straight back, the instruction stays invalid.
        if (instance) {
            if (auto* catalogue = ContentServiceProvider::ContentDatabase()) catalogue->UnloadContentInstance(SceneID());
        }
        EndContentInstantiateRequest();
        return;
    }
    try {
        sceneInstance = scene->GetHandle();
        cameraBehaviour = BehaviourFor(scene->CameraBehaviourType);
        IContentManager<ContentBase>* catalogue = ContentServiceProvider::ContentDatabase();
        engine::Ref<SceneInstruction> self(this);

        if (extrasEnabled && mainTrack && mainTrack->GetExtraDatabase() && catalogue) {
            ExtraCharacterDatabase& extras = *mainTrack->GetExtraDatabase();
            if (!extras.ExtrasLoaded()) extras.LoadExtras();
            scene->LoadExtras(
                *catalogue, loadState, extras, extrasAnimator,
                [self] {
                    if (SceneInstruction* s = self.Get()) s->AddContentRequest();
                },
                [self] {
                    if (SceneInstruction* s = self.Get()) s->EndContentInstantiateRequest();
                });
        }

        if (hasUserTexture) {
            AddContentRequest();
            StartRoutine(LoadUserTexture(fileWrapper));
        } else {
            scene->DisableUserTextures();
        }

        CopyGrid();
        FindSceneObjects();

        AudioSourceContainer* ambience = scene->GetAudioSource();
        audioData = ambience ? ambience->GetAudioData() : nullptr;
        if (!userOverrideVolume) volume = audioData ? audioData->Volume : 0.0f;

        for (const PendingActor& actor : pending) {
            if (!scene->GetLocationByID(IdOf(actor.locationToken)) || !catalogue) continue;
            AddContentRequest();
            catalogue->InstantiateContent(loadState, actor.id, [self, actor, animator, dovinaAnimator](ContentInstance* i) {
                SceneInstruction* s = self.Get();
                if (!s) {
                    if (i) {
                        if (auto* c = ContentServiceProvider::ContentDatabase()) c->UnloadContentInstance(actor.id);
                    }
                    return;
                }
                s->OnActorInstantiated(i, actor, animator, dovinaAnimator);
            });
        }
    } catch (const std::exception& e) {
        ReportFailure(e);
    }
    EndContentInstantiateRequest();
    if (sceneInstance) sceneInstance->SetActive(false);
}

void SceneInstruction::CopyGrid() {
    engine::Object* sceneObject = sceneInstance ? sceneInstance->Instance.Get() : nullptr;
    LogicalGrid* source = sceneObject ? sceneObject->GetComponent<LogicalGrid>() : nullptr;
    if (!source) return;
    LogicalGrid* copy = GetObject().AddComponent<LogicalGrid>();
    copy->clusters.resize(source->clusters.size());
    gridInstance = copy;
    engine::Object* group = GetScene().CreateObject(SceneID() + "_grid");
    group->SetActive(false);
    gridVisualizerGroup = group;
    // One cluster after the other, each on a worker with a large stack; the job owns what it
    // touches, so one abandoned at its time limit writes nothing of ours.
    for (std::size_t i = 0; i < source->clusters.size(); ++i) {
        const std::shared_ptr<GridCluster>& cluster = source->clusters[i];
        if (!cluster) continue;
        auto bytes = cluster->GetBytes();
        if (!bytes) continue;
        auto head = std::make_shared<std::shared_ptr<GridUnit>>();
        const bool finished = EngineGridClusterNode::GenerateGridThread([bytes, head] {
            BytesStream in(bytes);
            *head = ProtocolBufferSerializer::DeserializeGridUnitData(in, static_cast<std::int64_t>(bytes->size()));
        });
        if (!finished || !*head) continue;
        auto decoded = std::make_shared<GridCluster>();
        decoded->SetHead(*head);
        copy->clusters[i] = std::move(decoded);
    }
}

void SceneInstruction::FindSceneObjects() {
    engine::Object* sceneObject = sceneInstance ? sceneInstance->Instance.Get() : nullptr;
    if (!sceneObject) return;
    engine::Transform& root = sceneObject->GetTransform();
    engine::Transform* lights = nullptr;
    for (const char* name : {"Lights", "Light"}) {
        for (engine::Transform* child : root.Children()) {
            if (child->GetObject().Name() == name) {
                lights = child;
                break;
            }
        }
        if (lights) break;
    }
    if (lights) {
        engine::Transform* key = TransformHelp::FindChildRecursive(lights, "KeyLight");
        keyLight = key ? key : TransformHelp::FindChildRecursive(lights, "Key light");
    }
    targetToLookAt = TransformHelp::FindChildRecursive(&root, "TargetToLookAt");
}

void SceneInstruction::OnActorInstantiated(ContentInstance* instance, const PendingActor& pending,
                                           AnimatorInstance* animator, AnimatorInstance* dovinaAnimator) {
    try {
        engine::Object* object = instance ? instance->Instance.Get() : nullptr;
        LocationContent* location = sceneInstance ? sceneInstance->GetLocationByID(IdOf(pending.locationToken)) : nullptr;
        if (instance && object && location) {
            if (LogicalGrid* grid = gridInstance.Get()) Pathfinder::DisableArea(*grid, location->Position);
            const bool dovina = dynamic_cast<DovinaCCInstance*>(instance) != nullptr;
            auto actor = std::make_shared<ActorData>(pending.actorToken, pending.locationToken,
                                                     std::make_shared<ContentActorInstance>(instance), object,
                                                     dovina ? QCDCharacterType::Dovina : QCDCharacterType::Quorvane);
            actor->FacialAnim = object->GetComponent<IFacialAnimation>();
            AnimatorInstance* controller = dovina ? dovinaAnimator : animator;
            if (controller && controller->AnimatorController) {
                if (auto* body = object->GetComponent<engine::Animator>()) body->SetController(controller->AnimatorController);
            }
            instance->SetActive(false);
            AddActor(pending.id, std::move(actor));
        } else if (instance) {
            if (auto* catalogue = ContentServiceProvider::ContentDatabase()) catalogue->UnloadContentInstance(pending.id);
        }
    } catch (const std::exception& e) {
        ReportFailure(e);
    }
    EndContentInstantiateRequest();
}

engine::Routine SceneInstruction::LoadUserTexture(IFileWrapper* fileWrapper) {
    co_await engine::NextFrame{};
    FileHandlePtr found;
    if (fileWrapper) {
        for (const char* extension : USER_TEXTURE_EXTENSIONS) {
            const std::optional<std::string> name = UserTextureFileName(extension);
            if (!name) break;
            if ((found = fileWrapper->FindFile(manuscriptID, *name))) break;
        }
    }
    // A picture larger than any camera makes is not read at all.
    constexpr std::int64_t MAX_PICTURE_BYTES = 64ll * 1024 * 1024;
    std::optional<std::string> bytes;
    if (found && found->Length() <= MAX_PICTURE_BYTES) bytes = found->GetText();
    auto texture = std::make_unique<engine::Texture2D>(2, 2);
    if (bytes && texture->LoadImage(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes->data()),
                                                                   bytes->size()))) {
        userTexture = std::move(texture);
        if (sceneInstance) sceneInstance->SetUserTexture(userTexture.get());
    } else {
        const std::string guid = Guid().is_string() ? Guid().get<std::string>() : Guid().dump();
        engine::Log::Error("Error loading user texture for instruction: " + guid);
        engine::Log::Error("Support files found for instruction: ");
        if (fileWrapper && UserTextureFileName("")) {
            for (const FileHandlePtr& file : fileWrapper->ListFiles(manuscriptID, *UserTextureFileName("") + "*")) {
                if (file) engine::Log::Error(file->FullName());
            }
        }
        if (sceneInstance) sceneInstance->DisableUserTextures();
    }
    EndContentInstantiateRequest();
}

// ---- placing ----

void SceneInstruction::MoveActorToLocation(ActorData& actor) {
    LocationContent* location = sceneInstance ? sceneInstance->GetLocationByID(actor.LocationID) : nullptr;
    if (!location) return;
    actor.Stance = location->Stance;
    actor.Position = location->Position;
    actor.Rotation = location->Rotation;
    if (Contains(actor.Stance, "StandingNormal")) actor.Position = AdjustPositionForInteractions(actor, *location);
    if (engine::Object* object = actor.ActorObject.Get()) {
        // The shadows sit on the floor under the feet, also of actors whose feet are above their origin.
        if (auto* shadow = object->GetComponent<BaseContactShadow>()) {
            shadow->SetProjectorsYOffset(BaseContactShadow::DEFAULT_PROJECTOR_Y_OFFSET - actor.GetYOffset());
        }
    }
    AdjustActorPosByStance(actor);
    if (engine::Object* object = actor.ActorObject.Get()) {
        object->GetTransform().SetPosition(actor.Position);
        object->GetTransform().SetEulerAngles(actor.Rotation);
    }
}

engine::Vector3 SceneInstruction::AdjustPositionForInteractions(const ActorData& actor, const LocationContent& location) const {
    for (const auto& [id, other] : Actors) {
        if (!other || other.get() == &actor || !location.Adjacents) continue;
        const auto& adjacents = *location.Adjacents;
        if (std::find(adjacents.begin(), adjacents.end(), other->LocationID) == adjacents.end()) continue;
        const float h1 = actor.ActorInstance ? actor.ActorInstance->GetHeightValue() : 1.0f;
        const float h2 = other->ActorInstance ? other->ActorInstance->GetHeightValue() : 1.0f;
        if (h1 == 1.0f && h2 == 1.0f) continue;
        const LocationContent* otherLocation = sceneInstance->GetLocationByID(other->LocationID);
        if (!otherLocation) continue;
        const float factor = std::clamp(std::min(h1, h2), 0.0f, 1.0f);
        const float d = std::clamp(factor * maxDistance, minDistance, maxDistance);
        const engine::Vector3 towards = otherLocation->Position - location.Position;
        const float D = towards.Magnitude();
        if (D <= 0.0f) return location.Position;
        const float shift = std::min((D - d) / 2.0f, D);
        return location.Position + towards * (shift / D);
    }
    return location.Position;
}

void SceneInstruction::AdjustActorPosByStance(ActorData& actor) {
    if (actor.Type() != QCDCharacterType::Dovina) return;
    if (Contains(actor.Stance, "Standing")) {
        actor.Position.y += actor.GetYOffset();
        return;
    }
    const float height = actor.ActorInstance ? actor.ActorInstance->GetHeightValue() : 1.0f;
    const float feet = actor.ActorInstance ? actor.ActorInstance->GetFeetHeight() : 0.0f;
    // "SittingBed" before "Sitting": the bed stance contains both.
    if (Contains(actor.Stance, "SittingBed")) {
        GetStanceAdjustedPosition(actor, feet * height + HIPS_SITTING_BED_Y, BASE_SITTING_BED_SCOOT_DISTANCE);
    } else if (Contains(actor.Stance, "Sitting")) {
        GetStanceAdjustedPosition(actor, feet * height + HIPS_SITTING_Y, BASE_SITTING_SCOOT_DISTANCE);
    }
}

void SceneInstruction::GetStanceAdjustedPosition(ActorData& actor, float hips, float scoot) {
    const engine::Vector3 p = actor.Position;
    const float height = actor.ActorInstance ? actor.ActorInstance->GetHeightValue() : 1.0f;
    engine::Object* object = actor.ActorObject.Get();
    engine::Animator* animator = object ? object->GetComponent<engine::Animator>() : nullptr;
    if (object && !animator) animator = object->GetComponentInChildren<engine::Animator>(true);
    // The hips' world height in a pose, with the actor standing at its place.
    auto hipsIn = [&](const std::string& stance) -> std::optional<float> {
        if (!object || !animator) return std::nullopt;
        object->GetTransform().SetPosition(p);
        object->GetTransform().SetEulerAngles(actor.Rotation);
        ActorData::RestoreAction restore = ActorData::PoseActor("neutral", stance, animator, actor.ActorInstance.get());
        engine::Transform* bone = animator->GetBoneTransform(engine::HumanBodyBones::Hips);
        std::optional<float> y;
        if (bone) y = bone->Position().y;
        restore();
        return y;
    };
    const std::optional<float> standing = hipsIn("StandingNormal");
    const std::optional<float> seated = hipsIn(actor.Stance);
    // Without two different measurements the seat takes the height difference alone.
    const float vertical = standing && seated && *standing != *seated ? hips - (*seated - p.y)
                                                                       : std::fabs(1.0f - height) - 0.04f;
    const engine::Vector3 forward = engine::Quaternion::Euler(actor.Rotation) * engine::Vector3::Forward();
    actor.Position = p + engine::Vector3::Up() * vertical + forward * ((1.0f - height) * scoot);
}

SceneInstruction::SceneInstruction() = default;
SceneInstruction::~SceneInstruction() = default;

void SceneInstruction::AddActor(const std::string& id, std::shared_ptr<ActorData> actor) {
    if (GetActor(id)) throw std::invalid_argument("An actor with the id " + id + " is on stage already");
    Actors.emplace_back(id, std::move(actor));
}

ActorData* SceneInstruction::GetActor(const std::string& id) const {
    if (id.empty()) return nullptr;
    for (const auto& [key, actor] : Actors) {
        if (key == id) return actor.get();
    }
    return nullptr;
}

std::optional<std::string> SceneInstruction::GetOppositeCharacterID(const std::string& id) const {
    for (const auto& [key, actor] : Actors) {
        if (key != id && actor) return actor->ActorID;
    }
    return std::nullopt;
}

ActorData* SceneInstruction::GetActor(const std::string& id) {
    return static_cast<const SceneInstruction*>(this)->GetActor(id);
}

std::optional<std::string> SceneInstruction::GetOppositeCharacterID(const std::string& id) {
    return static_cast<const SceneInstruction*>(this)->GetOppositeCharacterID(id);
}

void SceneInstruction::TriggerExtraLookAt(engine::Object* target, const engine::Vector3& targetCenterOfMass,
                                          std::int32_t durationMS) {
    if (!extrasEnabled || !extrasAttentive || !sceneInstance) return;
    sceneInstance->TriggerExtraLookAt(target ? &target->GetTransform() : nullptr, targetCenterOfMass, durationMS);
}

void SceneInstruction::GiveExtrasTheirPaths() {
    const std::vector<SceneInstance::Extra>* extras = sceneInstance ? sceneInstance->GetExtras() : nullptr;
    LogicalGrid* grid = gridInstance.Get();
    if (!extras) return;
    for (const SceneInstance::Extra& extra : *extras) {
        engine::Object* object = extra.instance ? extra.instance->Instance.Get() : nullptr;
        auto* animated = object ? object->GetComponent<AnimatedExtra>() : nullptr;
        if (!animated) continue;
        std::vector<engine::Vector3> path;
        const LocationContent& from = *extra.location;
        // An extra on a walking location walks to its first neighbour over the grid, around the
        // cells the actors stand on.
        if (grid && from.WalkingLocation && from.Adjacents && !from.Adjacents->empty()) {
            if (const LocationContent* to = sceneInstance->GetLocationByID(from.Adjacents->front())) {
                if (auto found = Pathfinder::FindPath(*grid, from.Position, to->Position, false)) path = std::move(*found);
            }
        }
        animated->SetWalkPath(std::move(path));
    }
}

void SceneInstruction::ResetSceneEffects(std::int32_t atTimeMS) {
    if (sceneInstance) sceneInstance->ResetAllEffects(atTimeMS);
}

void SceneInstruction::PlaySceneEffects(std::int32_t atTimeMS) {
    if (sceneInstance) sceneInstance->PlayAllEffects(atTimeMS);
}

DefaultCameraBehaviour* SceneInstruction::CameraBehaviour() { return sceneInstance ? cameraBehaviour.get() : nullptr; }

CameraData SceneInstruction::SceneCameraMeta() const {
    const SceneContent* record = sceneInstance ? sceneInstance->GetContentData() : nullptr;
    return record && record->CameraMeta ? *record->CameraMeta : CameraData{};
}

bool SceneInstruction::ShowSceneInstance(bool shown) {
    if (!sceneInstance) return false;
    const bool before = sceneInstance->IsActive();
    sceneInstance->SetActive(shown);
    return before;
}

CameraOptions::LocationList SceneInstruction::Locations() const {
    CameraOptions::LocationList locations;
    if (!sceneInstance) return locations;
    for (const auto& location : sceneInstance->GetAllLocationsInScene()) {
        if (location) locations.push_back(std::make_shared<SceneLocationOption>(location));
    }
    return locations;
}

std::optional<std::vector<std::string>> SceneInstruction::GetAdjacentLocations(const std::string& locationID) const {
    if (!sceneInstance) return std::nullopt;
    return sceneInstance->GetAdjacentLocations(locationID);
}

int SceneInstruction::LookatOverrideBehaviour() const {
    return sceneInstance ? static_cast<int>(sceneInstance->LookatOverrideBehaviour) : 0;
}

ActorData* SceneInstruction::GetActorAtLocation(const std::string& locationId) const {
    for (const auto& [key, actor] : Actors) {
        if (actor && actor->LocationID == locationId) return actor.get();
    }
    return nullptr;
}

void SceneInstruction::UpdateActorPositions() {
    for (const auto& [key, actor] : Actors) {
        engine::Object* object = actor ? actor->ActorObject.Get() : nullptr;
        if (!object) continue;
        object->GetTransform().SetPosition(actor->Position);
        object->GetTransform().SetEulerAngles(actor->Rotation);
    }
}

void SceneInstruction::OrientCharacters() {
    if (Actors.size() <= 1 || !sceneInstance) return;
    float x = 0.0f;
    float z = 0.0f;
    int counted = 0;
    for (const auto& [key, actor] : Actors) {
        const LocationContent* location = actor ? sceneInstance->GetLocationByID(actor->LocationID) : nullptr;
        if (!location) continue;
        x += location->Position.x;
        z += location->Position.z;
        ++counted;
    }
    if (counted == 0) return;
    x /= static_cast<float>(counted);
    z /= static_cast<float>(counted);
    if (sceneInstance->LookatOverrideBehaviour == LookatBehaviourTypes::LookatCamera) return;
    for (const auto& [key, actor] : Actors) {
        engine::Object* object = actor ? actor->ActorObject.Get() : nullptr;
        const LocationContent* location = actor ? sceneInstance->GetLocationByID(actor->LocationID) : nullptr;
        if (!object || !Contains(actor->Stance, "Standing") || (location && location->WalkingLocation)) continue;
        object->GetTransform().LookAt(engine::Vector3{x, actor->Position.y, z});
    }
}

// ---- selecting ----

void SceneInstruction::SetPreviewCameraBackground(bool sceneColour) {
    IPreviewCamera* preview = InstructionTrack::PreviewCamera();
    engine::Camera* camera = preview ? preview->CameraComponent() : nullptr;
    if (!camera) return;
    camera->SetBackgroundColor(sceneColour && sceneInstance ? sceneInstance->CameraClearColor
                                                            : engine::Color(0.0f, 0.0f, 0.0f, 1.0f));
}

void SceneInstruction::SelectInternal(InstructionTrack* parentTrack, SelectionLayer /*layer*/,
                                      std::int32_t currentTimeMS, std::int32_t relativeStartTimeMS) {
    if (!sceneInstance) return;
    try {
        if (engine::Object* group = gridVisualizerGroup.Get()) group->SetActive(true);
        sceneInstance->SetActive(true);
        InstructionTrack* main = parentTrack ? parentTrack : track;
        sceneInstance->EnableExtras(main ? main->GetExtraDatabase().get() : nullptr, extrasEnabled, extrasAttentive);
        GiveExtrasTheirPaths();
        if (hasUserTexture && userTexture) {
            sceneInstance->SetUserTexture(userTexture.get());
        } else {
            sceneInstance->DisableUserTextures();
        }
        AnimationManager* animations = AnimationManager::Instance();
        if (animations) animations->ClearActors();

        if (engine::Transform* light = keyLight.Get()) {
            const SceneContent* record = sceneInstance->GetContentData();
            if (auto* component = light->GetObject().GetComponent<engine::Light>(); component && record && record->LightMeta) {
                if (record->LightMeta->KeyLightIntensity != 0.0f) component->SetIntensity(record->LightMeta->KeyLightIntensity);
                const engine::Color& c = record->LightMeta->KeyLightColor;
                if (c.r != 0.0f || c.g != 0.0f || c.b != 0.0f || c.a != 0.0f) component->SetColor(c);
            }
        }
        if (!IsPlaying()) ResetSceneEffects(SceneTimeMS(currentTimeMS, relativeStartTimeMS));

        const float walkingStep = Actors.empty() ? 0.0f : 1.0f / static_cast<float>(Actors.size());
        float walkingOffset = 0.0f;
        for (const auto& [id, actor] : Actors) {
            if (!actor) continue;
            engine::Object* object = actor->ActorObject.Get();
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
        OrientCharacters();
        SetAnimationPreview(nullptr, AnimationUtilities::CalculatePreviewTime(AnimationMetaData().get()));
        SetPreviewCameraBackground(true);
    } catch (const std::exception& e) {
        ReportFailure(e);
    }
}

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
        Select(mainTrack, SelectionLayer::Front, currentTimeMS, relativeStartTimeMS);
        OrientCharacters();
        PlaySceneEffects(SceneTimeMS(currentTimeMS, relativeStartTimeMS));
        PlayIdleOnActors(previousAction, cameraAction);
        FadeInAmbience();
    } catch (const std::exception& e) {
        ReportFailure(e);
    }
}

AnimationCommandPtr SceneInstruction::MakeSceneIdle(ActorData& actor, float offset) const {
    IActorAnimations* made = IActorAnimations::Current();
    return made ? made->MakeSceneIdle(actor, idleAnimationName, offset) : nullptr;
}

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
        const bool cameraMoved = cameraAction ? cameraAction->DidCameraMove(previousAction, 1) : true;
        const float count = static_cast<float>(std::max<std::size_t>(1, Actors.size()));
        int i = 0;
        for (const auto& [id, actor] : Actors) {
            engine::Object* object = actor ? actor->ActorObject.Get() : nullptr;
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

void SceneInstruction::PlayAtTime(InstructionTrack* /*mainTrack*/, std::int32_t currentTimeMS,
                                  std::int32_t relativeStartTimeMS) {
    const std::int64_t t = std::llabs(std::int64_t{currentTimeMS} - relativeStartTimeMS);
    AudioSourceContainer* audioSource = AmbienceSource();
    if (audioSource && !IsVoiceRecording() && !audioSource->IsPlayingAudio()) {
        if (isFadingMusic) audioSource->StopAudio();
        audioSource->SetVolume(volume);
        const float length = audioSource->GetAudioLength();
        const float seconds = static_cast<float>(t) / 1000.0f;
        audioSource->PlayAudio(length > 0.0f ? std::fmod(seconds, length) : 0.0f);
    }
    PlaySceneEffects(static_cast<std::int32_t>(std::min<std::int64_t>(t, INT32_MAX)));
    OrientCharacters();
}

bool SceneInstruction::IsDonePlaying(std::int32_t playedTimeMS) {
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
    if (thisId != nextId) FadeOutAmbience();
    Unselect();
}

void SceneInstruction::OnPlaybackStopped(InstructionTrack* /*mainTrack*/) {
    // Stopped with the film, so that the next play starts them again at its own time.
    if (sceneInstance) {
        sceneInstance->StopAllEffects();
        sceneInstance->StopAllExtras();
    }
    FadeOutAmbience();
    UnselectInternal();
}

void SceneInstruction::FadeInAmbience() { StartRoutine(FadeInRoutine()); }

void SceneInstruction::FadeOutAmbience() { StartRoutine(FadeOutRoutine()); }

engine::Routine SceneInstruction::FadeInRoutine() {
    while (isFadingMusic) co_await engine::NextFrame{};
    isFadingMusic = true;
    // Looked up again after every frame: the scene may be released while the fade runs.
    if (AudioSourceContainer* start = AmbienceSource()) start->PlayAudio(0.0f);
    for (AudioSourceContainer* source = AmbienceSource(); source && source->GetVolume() < volume; source = AmbienceSource()) {
        source->SetVolume(std::min(volume, source->GetVolume() + AMBIENCE_FADE_SPEED * engine::Time::DeltaTime()));
        co_await engine::NextFrame{};
    }
    if (AudioSourceContainer* source = AmbienceSource()) source->SetVolume(volume);
    isFadingMusic = false;
}

engine::Routine SceneInstruction::FadeOutRoutine() {
    while (isFadingMusic) co_await engine::NextFrame{};
    isFadingMusic = true;
    AudioSourceContainer* first = AmbienceSource();
    if (first && IsVoiceRecording()) {
        first->StopAudio();
    } else if (first) {
        for (AudioSourceContainer* source = first; source && source->GetVolume() > 0.0f; source = AmbienceSource()) {
            source->SetVolume(source->GetVolume() - AMBIENCE_FADE_SPEED * engine::Time::DeltaTime());
            co_await engine::NextFrame{};
        }
        if (AudioSourceContainer* source = AmbienceSource()) {
            source->StopAudio();
            source->SetVolume(0.0f);
        }
    }
    isFadingMusic = false;
}

// ---- time, validity, cameras ----

bool SceneInstruction::IsValid(InstructionTrack* /*mainTrack*/) { return static_cast<bool>(sceneInstance); }

std::int32_t SceneInstruction::CalculatePresentationTimeMS(InstructionTrack* /*mainTrack*/) {
    if (sceneInstance) presentationTimeMS = timeOverrideCamera ? timeOverrideCamera->GetOverrideTimeMS() : instructionPlayTimeMS;
    return presentationTimeMS;
}

void SceneInstruction::SetCameraTime(CameraActionBase* cameraAction) {
    timeOverrideCamera = cameraAction && cameraAction->OverridesTime() ? cameraAction : nullptr;
}

float SceneInstruction::GetDefaultVolume() { return sceneInstance && audioData ? audioData->Volume : 0.0f; }

engine::Json SceneInstruction::GetDefaultCameraAction() {
    const std::optional<std::string> name = CameraOptions::GetNiceNameForType(static_cast<int>(CameraTypes::Skip));
    return {{"type", {{"id", static_cast<int>(CameraTypes::Skip)}, {"name", name.value_or("Skip")}}}};
}

CameraDataList SceneInstruction::GetDefaultCameraData(InstructionTrack* /*mainTrack*/) {
    cachedCameraData = nullptr;
    if (!sceneInstance) return nullptr;
    const SceneContent* record = sceneInstance->GetContentData();
    if (!record || !record->CameraMeta) return nullptr;
    if (!cameraBehaviour) cameraBehaviour = BehaviourFor(sceneInstance->CameraBehaviourType);
    cachedCameraData = cameraBehaviour->CalculateSceneCamera(*record->CameraMeta);
    return cachedCameraData;
}

std::shared_ptr<CameraOptions> SceneInstruction::GetCameraOptions(InstructionTrack* /*mainTrack*/) {
    if (!sceneInstance) return nullptr;
    std::vector<CameraTypes> types{CameraTypes::Skip, CameraTypes::Establishing};
    if (gridInstance) {
        for (CameraTypes t : {CameraTypes::PanRight, CameraTypes::PanLeft, CameraTypes::MoveForward, CameraTypes::MoveBack,
                              CameraTypes::Still}) {
            types.push_back(t);
        }
    }
    CameraOptions::LocationList locations = Locations();
    const LocationContent* cameraLocation = sceneInstance->GetLocationByID(SceneInstance::CAMERA_LOCATION_ID);
    const std::string cameraLocationId = cameraLocation ? cameraLocation->ID : std::string();
    const LocationContent* second = sceneInstance->GetLocationByIndex(1);
    const std::string secondId = second ? second->ID : std::string();

    int selectedType = static_cast<int>(CameraTypes::Skip);
    std::string position = cameraLocationId;
    std::string target = secondId;
    const JsonPtr parameters = Parameters();
    if (const engine::Json* camera = parameters ? Member(*parameters, "camera") : nullptr) {
        const engine::Json* type = Member(*camera, "type");
        const engine::Json* typeId = type && type->is_object() ? Member(*type, "id") : nullptr;
        selectedType = typeId && typeId->is_number_integer() ? typeId->get<int>() : static_cast<int>(CameraTypes::Default);
        const engine::Json* p = Member(*camera, "position");
        position = p && p->is_object() ? IdOf(*p) : "default";
        const engine::Json* l = Member(*camera, "target");
        target = l && l->is_object() ? IdOf(*l) : "default";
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
            if (!StringHelp::IsGuid(id) && !catalogue->ContainsContent(id)) missingContent.push_back(id);
        }
    }
    co_await engine::NextFrame{};
}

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
                                                      SceneInstance* live = scene.Get();
                                                      AudioSourceContainer* ambience = live ? live->GetAudioSource() : nullptr;
                                                      return ambience ? ambience->LoadAudioData() : nullptr;
                                                  }));
    return curves;
}

// ---- destroying ----

void SceneInstruction::DeleteUserTextures(IFileWrapper* fileWrapper) {
    if (const JsonPtr parameters = Parameters(); parameters && parameters->is_object()) (*parameters)["hasUserTexture"] = false;
    hasUserTexture = false;
    if (!fileWrapper) return;
    for (const char* extension : USER_TEXTURE_EXTENSIONS) {
        const std::optional<std::string> name = UserTextureFileName(extension);
        if (!name) return;
        // The exact name only: the store's deletes take no patterns.
        if (FileHandlePtr file = fileWrapper->FindFile(manuscriptID, *name)) fileWrapper->DeleteFile(file->FullName());
    }
}

void SceneInstruction::OnDestroyed(bool destroyData, IFileWrapper* fileWrapper) {
    UnselectInternal();
    userTexture.reset();
    if (LogicalGrid* grid = gridInstance.Get()) {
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
            if (auto* content = actor ? dynamic_cast<ContentActorInstance*>(actor->ActorInstance.get()) : nullptr) {
                content->Forget();
            }
        }
    }
    if (SceneInstance* live = sceneInstance.Get(); live && catalogue) {
        live->UnloadExtras();
        if (!sceneJtoken.is_null()) catalogue->UnloadContentInstance(SceneID());
    }
    sceneInstance.Reset();
    Actors.clear();
    if (destroyData) DeleteUserTextures(fileWrapper ? fileWrapper : fileStore);
}

} // namespace qv
