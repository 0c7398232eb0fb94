/*
 * Loads what a scene instruction needs before it can be shown: the scene, optional extras and user
 * picture, and up to two actors. Initialize reads the parameters and asks the catalogue for the
 * scene; OnSceneInstantiated then copies the grid, finds the lights and requests the rest, and
 * OnActorInstantiated finishes each actor. Results land in shared members such as sceneInstance,
 * gridInstance and Actors. A request counter ties the steps together: work has to open a request
 * before it starts and close it when done, and the close that reaches zero places the actors and
 * clears the asynchronous-work flag.
 */
#include "staging/SceneInstruction.h"

#include "staging/SceneInstructionTokens.h"
#include "staging/ContentActorInstance.h"
#include "speech/IFacialAnimation.h"
#include "staging/LogicalGrid.h"
#include "staging/Pathfinder.h"
#include "content/AudioSourceContainer.h"
#include "content/ContentInstance.h"
#include "content/DovinaCCInstance.h"
#include "content/ExtraCharacterDatabase.h"
#include "content/LocationContent.h"
#include "content/SceneInstance.h"
#include "contentfile/BytesStream.h"
#include "contentfile/EngineGridClusterNode.h"
#include "contentfile/ProtocolBufferSerializer.h"
#include "manuscript/InstructionTrack.h"
#include "content/AnimatorInstance.h"
#include "engine/Animator.h"
#include "engine/Light.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Scene.h"
#include "engine/Transform.h"
#include "host/startup/ContentServiceProvider.h"
#include "host/startup/IContentManager.h"
#include "host/files/IFileWrapper.h"
#include "host/helpers/TransformHelp.h"

#include <algorithm>
#include <span>

namespace qv {
using namespace scene_tokens;

// ---- initialising ----

void SceneInstruction::AddContentRequest() { ++pendingContentRequests; }

// Closes one request, whether the work behind it succeeded or failed. The test against zero
// absorbs a close that arrives after Initialize has reset the counter, instead of driving it
// negative. Answers may come in any order; the actors are moved when the last one is in, and the
// flag is cleared after that move so that whoever waits on it finds them placed.
void SceneInstruction::EndContentInstantiateRequest() {
    if (pendingContentRequests > 0) --pendingContentRequests;
    if (pendingContentRequests != 0) return;
    for (auto& [id, actor] : Actors) {
        if (actor) MoveActorToLocation(*actor);
    }
    SetIsDoingAsynchronousWork(false);
}

// Starts the load and leaves the rest to the callback. The track, load state, file wrapper and
// animators travel through it as plain pointers, so they must stay alive until the scene and its
// actors have arrived. With no scene token the method returns before the flag is set, so nothing
// waits.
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
        // The second actor may share neither id nor location with the first, as Actors is keyed by
        // id and each location holds one body. With "a" at "1" as the first, "b" at "2" is kept,
        // while "b" at "1" and "a" at "2" are both dropped.
        if (HasId(actor2JToken) && location2) {
            const std::string id = IdOf(actor2JToken);
            const bool sameActor = std::any_of(pending.begin(), pending.end(), [&](const PendingActor& a) { return a.id == id; });
            const bool sameLocation = location1 && IdOf(*location2) == IdOf(*location1);
            if (!sameActor && !sameLocation) pending.push_back({id, actor2JToken, *location2});
        }
        // A missing or non-boolean entry leaves the member at the value it already has.
        if (const engine::Json* e = Member(p, "extrasEnabled"); e && e->is_boolean()) extrasEnabled = e->get<bool>();
        if (const engine::Json* e = Member(p, "extrasAttentive"); e && e->is_boolean()) extrasAttentive = e->get<bool>();
        if (sceneJtoken.is_null()) return;

        IContentManager<ContentBase>* catalogue = ContentServiceProvider::ContentDatabase();
        if (!catalogue) {
            engine::Log::Error("SceneInstruction: no content catalogue for scene " + SceneID());
            return;
        }
        SetIsDoingAsynchronousWork(true);
        // Opened before the call, so that an answer given from inside InstantiateContent already
        // finds the count at one.
        AddContentRequest();
        // The callback asks this reference for the instruction again when it runs, which lets it
        // notice one destroyed in the meantime. A plain this would dangle there.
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
    // The cast gives null both for a failed load and for content of another type, hence the
    // separate test of the instance before anything is unloaded.
    if (!scene) {
        // Not a scene: handed straight back, the instruction stays invalid.
        if (instance) {
            if (auto* catalogue = ContentServiceProvider::ContentDatabase()) catalogue->UnloadContentInstance(SceneID());
        }
        // Closes the request opened in Initialize; without it the manuscript would go on waiting
        // for a scene that will not come.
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
            // The number of extras is not known here, so the scene reports through two callbacks:
            // the first opens a request, the second closes one. The instruction thus stays busy
            // until the extras have reported back as well.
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
            // Closed by the last line of LoadUserTexture, whichever way the picture turns out.
            AddContentRequest();
            StartRoutine(LoadUserTexture(fileWrapper));
        } else {
            scene->DisableUserTextures();
        }

        // Has to run before the actors are requested: OnActorInstantiated blocks their places in
        // this copy and skips that step when gridInstance is empty.
        CopyGrid();
        FindSceneObjects();

        AudioSourceContainer* ambience = scene->GetAudioSource();
        audioData = ambience ? ambience->GetAudioData() : nullptr;
        // A volume chosen by the user wins. Otherwise the scene's own ambience decides, and a
        // scene without audio data gets zero.
        if (!userOverrideVolume) volume = audioData ? audioData->Volume : 0.0f;

        for (const PendingActor& actor : pending) {
            // The location is checked before a request is opened, so an actor with a place unknown
            // to this scene is left out without upsetting the counter.
            if (!scene->GetLocationByID(IdOf(actor.locationToken)) || !catalogue) continue;
            AddContentRequest();
            // The actor entry is captured by value because the pending list ends with this method,
            // possibly before the answer arrives.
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
    // Closes the scene's own request last, and after an exception too. Holding it open keeps the
    // counter above zero while further requests are added. With a picture and two actors the count
    // climbs from 1 to 4 and drops to 3 here if none has answered yet; the last of those three
    // then brings it to zero.
    EndContentInstantiateRequest();
    if (sceneInstance) sceneInstance->SetActive(false);
}

// Gives the instruction a grid of its own, so that areas blocked for its actors do not alter the
// grid of the scene. Each cluster is cloned by turning it into bytes and decoding those again.
void SceneInstruction::CopyGrid() {
    engine::Object* sceneObject = sceneInstance ? sceneInstance->Instance.Get() : nullptr;
    LogicalGrid* source = sceneObject ? sceneObject->GetComponent<LogicalGrid>() : nullptr;
    if (!source) return;
    LogicalGrid* copy = GetObject().AddComponent<LogicalGrid>();
    // Sized like the source up front, so that a cluster keeps its index. One that is empty or
    // cannot be decoded leaves a null slot, and readers of the copy must expect that.
    copy->clusters.resize(source->clusters.size());
    gridInstance = copy;
    engine::Object* group = GetScene().CreateObject(SceneID() + "_grid");
    // Hidden until SelectInternal switches it on.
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
        // The order of the tests matters: head may be read only once the job has reported its end,
        // because an abandoned one could still be writing to it.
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
    // The outer loop runs over the names, so a "Lights" child wins even when a "Light" child
    // stands before it. Only direct children of the root are compared here; the key light is then
    // searched at any depth below the one found.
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

// Turns an arrived instance into an entry of Actors. The instance, its object and the location
// must all be present; otherwise the instance is handed back to the catalogue. Each path, an
// exception included, ends by closing the request opened for this actor.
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
            // Without an animator of their own, avatar actors play the characters' controller: its
            // clips reach the avatar through the humanoid rig it is given (DovinaActor).
            const bool ownAnimator = dovinaAnimator && dovinaAnimator->AnimatorController;
            AnimatorInstance* controller = dovina && ownAnimator ? dovinaAnimator : animator;
            // With no usable controller the object keeps whatever its animator component already
            // has.
            if (controller && controller->AnimatorController) {
                if (auto* body = object->GetComponent<engine::Animator>()) body->SetController(controller->AnimatorController);
            }
            // Stays hidden until the scene is selected.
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

// Runs as a routine and waits a frame first, so the file is not read in the middle of
// OnSceneInstantiated. The file wrapper is held as a plain pointer across that wait and must
// outlive it.
engine::Routine SceneInstruction::LoadUserTexture(IFileWrapper* fileWrapper) {
    co_await engine::NextFrame{};
    FileHandlePtr found;
    if (fileWrapper) {
        // Extensions are tried in the order of the table and the first file found wins. If no name
        // can be formed, the search ends and the failure branch below takes over.
        for (const char* extension : USER_TEXTURE_EXTENSIONS) {
            const std::optional<std::string> name = UserTextureFileName(extension);
            if (!name) break;
            if ((found = fileWrapper->FindFile(manuscriptID, *name))) break;
        }
    }
    // A picture larger than any camera makes is not read at all.
    constexpr std::int64_t MAX_PICTURE_BYTES = 64ll * 1024 * 1024;
    std::optional<std::string> bytes;
    // Exactly 64 MiB, 67,108,864 bytes, is still read; one byte more leaves bytes empty and leads
    // to the same branch as a missing file.
    if (found && found->Length() <= MAX_PICTURE_BYTES) bytes = found->GetText();
    auto texture = std::make_unique<engine::Texture2D>(2, 2);
    if (bytes && texture->LoadImage(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes->data()),
                                                                   bytes->size()))) {
        // The member owns the texture and the scene gets a bare pointer to it, so userTexture must
        // not be replaced or released while the scene still shows it.
        userTexture = std::move(texture);
        if (sceneInstance) sceneInstance->SetUserTexture(userTexture.get());
    } else {
        // A guid that is not a string is logged as its JSON text, since reading it as a string
        // would throw.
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

} // namespace qv
