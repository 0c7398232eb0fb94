/*
 * Turns the stored parameters of an action into one animation command for each of its two actors
 * and hands both to the AnimationManager. InitializeParameters must run first, because the ID
 * getters read the tokens it fills and every actor lookup goes through them. BuildCommands is the
 * step shared by playback, which reaches it through TriggerAnimations with the start time, and by
 * the preview, which passes the preview time. The length depends on the animation's metadata
 * alone. The camera methods look up the same two actors in the scene to propose a shot.
 */
#include "staging/ActionInstruction.h"

#include "staging/ActorData.h"
#include "staging/AnimationManager.h"
#include "staging/CameraOptions.h"
#include "staging/CameraTypes.h"
#include "staging/DefaultCameraBehaviour.h"
#include "staging/IActorAnimations.h"
#include "staging/ISceneInForce.h"

#include "animation/AnimationUtilities.h"
#include "manuscript/InstructionTrack.h"

#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Transform.h"
#include "host/platform/CrashHelp.h"
#include "host/helpers/MathHelp.h"

#include <algorithm>

namespace qv {

namespace {

// A string id is returned as it is, and another value as its JSON text, so the number 12 gives
// "12". A token that is no object, or has a missing or null id, gives an empty string, which the
// callers take as not set.
std::string IdOf(const engine::Json& token) {
    if (!token.is_object()) return {};
    auto it = token.find("id");
    if (it == token.end() || it->is_null()) return {};
    return it->is_string() ? it->get<std::string>() : it->dump();
}

// The actor's side comes from its live transform, the target's from the stored Position, so the
// answer follows whatever last set that field. An actor without an object passes a null transform.
bool IsMirrored(ActorData& actor, ActorData& target) {
    engine::Object* object = actor.ActorObject.Get();
    return AnimationUtilities::MirrorAnimation(object ? &object->GetTransform() : nullptr, &target.Position,
                                               ActionInstruction::MIRROR_THRESHOLD);
}

} // namespace

// The key is the same TYPE that InitType sets on the instance, so both have to change together.
void ActionInstruction::RegisterKind(InstructionKindRegistry& registry) {
    registry.Register(TYPE, [](engine::Object& object) { return object.AddComponent<ActionInstruction>(); });
}

void ActionInstruction::InitType() {
    SetInstructionType(TYPE);
    SetInstructionLayer(qv::InstructionLayer::Character);
}

std::string ActionInstruction::CharacterID() const { return IdOf(character); }
std::string ActionInstruction::TargetID() const { return IdOf(target); }
std::string ActionInstruction::ActionID() const { return IdOf(action); }

void ActionInstruction::InitializeParameters() {
    InitType();
    const JsonPtr parameters = Parameters();
    // Has to be a named local: p refers to it when there are no usable parameters. In the other
    // case the parameters pointer above keeps the object behind p alive.
    const engine::Json empty = engine::Json::object();
    const engine::Json& p = parameters && parameters->is_object() ? *parameters : empty;
    // A missing key gives a null token, so running this again also clears a character, action or
    // target that is no longer stored.
    character = p.value("character", engine::Json());
    action = p.value("action", engine::Json());
    target = p.value("target", engine::Json());
    // The factor may be stored as a number or as text. "1.5" gives 1.5, while "abc" makes stof
    // throw and leaves fov as it was, as do a missing value and an empty string.
    const engine::Json f = p.value("fov", engine::Json());
    if (f.is_number()) {
        fov = f.get<float>();
    } else if (f.is_string() && !f.get<std::string>().empty()) {
        try {
            fov = std::stof(f.get<std::string>());
        } catch (const std::exception&) {
            // Not a number: the factor stays.
        }
    }
}

std::int32_t ActionInstruction::CalculateAnimationLength() const {
    const MetaInfoItem* meta = AnimationMetaData().get();
    if (!meta) return 0;
    // Animations count 30 frames a second: frames 10 to 70 are 60 frames, 2 seconds, 2000 ms.
    return MathHelp::ConvertTimeToMS(static_cast<float>(meta->EndFrame - meta->StartFrame) / 30.0f);
}

std::int32_t ActionInstruction::CalculatePresentationTimeMS(InstructionTrack* /*mainTrack*/) {
    animationLengthMS = presentationTimeMS = CalculateAnimationLength();
    return presentationTimeMS;
}

// Both actors must be in the scene in force at this index, and the target's location must be in
// the list of locations adjacent to the actor's. No list at all also makes the action invalid.
bool ActionInstruction::IsValid(InstructionTrack* mainTrack) {
    if (!mainTrack || !AnimationMetaData()) return false;
    if (CharacterID().empty() || ActionID().empty() || TargetID().empty()) return false;
    // The scene is looked up on the main track. A track that names no main track is taken to be
    // the main one itself.
    InstructionTrack* main = mainTrack->MainTrack() ? mainTrack->MainTrack() : mainTrack;
    ISceneInForce* scene = ISceneInForce::At(main, Index());
    if (!scene) return false;
    ActorData* actor = scene->GetActor(CharacterID());
    ActorData* other = scene->GetActor(TargetID());
    if (!actor || !other) return false;
    const std::optional<std::vector<std::string>> adjacent = scene->GetAdjacentLocations(actor->LocationID);
    return adjacent && std::find(adjacent->begin(), adjacent->end(), other->LocationID) != adjacent->end();
}

// The co_return makes this a routine that ends at once and leaves the missing content untouched.
engine::Routine ActionInstruction::CheckMissingContent(engine::Json& /*missingContent*/) { co_return; }

// Either both commands are set or, on false, neither output is touched, so a caller never starts
// one role without the other.
bool ActionInstruction::BuildCommands(ISceneInForce& scene, float offset, AnimationCommandPtr& actorCommand,
                                      AnimationCommandPtr& targetCommand) {
    IActorAnimations* animations = IActorAnimations::Current();
    ActorData* actor = scene.GetActor(CharacterID());
    ActorData* other = scene.GetActor(TargetID());
    if (!animations || !actor || !other) return false;
    // Decided once for both roles. Two separate decisions could differ and the bodies would no
    // longer fit together.
    const bool mirror = IsMirrored(*actor, *other);
    FacialClipPtr actorClip =
        animations->ConstructFacialClip(*actor, "action", ActionID(), actor->Stance, InteractionAnimationType::Actor);
    FacialClipPtr targetClip =
        animations->ConstructFacialClip(*other, "action", ActionID(), other->Stance, InteractionAnimationType::Target);
    if (mirror) {
        animations->MirrorClip(actorClip, engine::Vector3(1.0f, -1.0f, 1.0f));
        animations->MirrorClip(targetClip, engine::Vector3(1.0f, -1.0f, 1.0f));
    }
    const int duration = GetPlayLengthMS();
    // The two commands swap the role and the order of the objects and use each actor's own stance.
    // Offset, mirroring and duration are the same, which keeps the two in step.
    actorCommand = animations->MakeInteractionCommand(ActionID(), actor->Stance, actorClip, offset, mirror,
                                                      InteractionAnimationType::Actor, actor->ActorObject.Get(),
                                                      other->ActorObject.Get(), duration);
    targetCommand = animations->MakeInteractionCommand(ActionID(), other->Stance, targetClip, offset, mirror,
                                                       InteractionAnimationType::Target, other->ActorObject.Get(),
                                                       actor->ActorObject.Get(), duration);
    return true;
}

void ActionInstruction::StartPlaying(InstructionTrack* mainTrack, std::int32_t /*currentTimeMS*/,
                                     std::int32_t /*containerStartTimeMS*/, CameraActionBase* previousAction,
                                     CameraActionBase* cameraAction) {
    try {
        // Set before the scene is looked up, so IsDonePlaying has its end time even when there is
        // no scene. Without metadata it is 0 and the instruction counts as done at once.
        animationLengthMS = timeToStopMS = CalculateAnimationLength();
        if (ISceneInForce* scene = ISceneInForce::At(mainTrack, Index())) {
            TriggerAnimations(*scene, previousAction, cameraAction);
        }
    } catch (const std::exception& e) {
        CrashHelp::Report(CLASS_NAME, e.what(), e);
    }
}

void ActionInstruction::TriggerAnimations(ISceneInForce& scene, CameraActionBase* previousAction,
                                          CameraActionBase* cameraAction) {
    ActorData* actor = scene.GetActor(CharacterID());
    if (!actor) return;
    // Comes before the manager is needed, so the extras turn to the actor even when no animation
    // can be played.
    scene.TriggerExtraLookAt(actor->ActorObject.Get(), actor->GetAveragedEyePosition(), EXTRAS_LOOK_MS);
    AnimationManager* manager = AnimationManager::Instance();
    if (!manager) {
        engine::Log::Error(std::string(CLASS_NAME) + ": no animation manager");
        return;
    }
    manager->SetCurrentlyPlayingInstructionIndex(Index());
    // Without a camera action the camera counts as moved.
    const bool cameraMoved = cameraAction ? cameraAction->DidCameraMove(previousAction, 1) : true;
    AnimationCommandPtr actorCommand;
    AnimationCommandPtr targetCommand;
    if (!BuildCommands(scene, StartTime, actorCommand, targetCommand)) return;
    const MetaInfoItem* meta = AnimationMetaData().get();
    manager->PlayAnimation(CharacterID(), actorCommand, nullptr, meta, cameraMoved);
    manager->PlayAnimation(TargetID(), targetCommand, nullptr, meta, cameraMoved);
}

// The preview time takes the place of the start time as the offset of both commands. Extras and
// camera are left alone here.
void ActionInstruction::SetAnimationPreview(InstructionBase* sceneInForce, float previewTime) {
    try {
        // Gives null for a null instruction and for one that is not a scene, and the preview is
        // then skipped.
        auto* scene = dynamic_cast<ISceneInForce*>(sceneInForce);
        AnimationManager* manager = AnimationManager::Instance();
        if (!scene || !manager) return;
        AnimationCommandPtr actorCommand;
        AnimationCommandPtr targetCommand;
        if (!BuildCommands(*scene, previewTime, actorCommand, targetCommand)) return;
        const MetaInfoItem* meta = AnimationMetaData().get();
        manager->PlayPreview(CharacterID(), actorCommand, meta);
        manager->PlayPreview(TargetID(), targetCommand, meta);
    } catch (const std::exception& e) {
        CrashHelp::Report(CLASS_NAME, e.what(), e);
    }
}

void ActionInstruction::SelectInternal(InstructionTrack* parentTrack, SelectionLayer layer, std::int32_t, std::int32_t) {
    try {
        ISceneInForce::PreviewSelection(*this, parentTrack, layer);
    } catch (const std::exception& e) {
        CrashHelp::Report(CLASS_NAME, e.what(), e);
    }
}

engine::Json ActionInstruction::GetDefaultCameraAction() {
    return {{"type",
             {{"id", static_cast<int>(CameraTypes::Interaction)},
              {"name", CameraOptions::GetNiceNameForType(static_cast<int>(CameraTypes::Interaction)).value_or("")}}}};
}

CameraDataList ActionInstruction::GetDefaultCameraData(InstructionTrack* mainTrack) {
    // Cleared first, so every early return gives an empty list and never the result of an earlier
    // call.
    cachedCameraData = {};
    ISceneInForce* scene = ISceneInForce::At(mainTrack, Index());
    if (CharacterID().empty() || TargetID().empty() || !scene) return cachedCameraData;
    // Positions and orientation are brought up to date before the camera is calculated from the
    // actors. The scene is shown for the calculation only and then goes back to the state it had.
    scene->UpdateActorPositions();
    scene->OrientCharacters();
    const bool wasShown = scene->ShowSceneInstance(true);
    ActorData* actor = scene->GetActor(CharacterID());
    ActorData* other = scene->GetActor(TargetID());
    DefaultCameraBehaviour* behaviour = scene->CameraBehaviour();
    if (actor && other && behaviour) {
        cachedCameraData = behaviour->CalculateActionCamera(scene->SceneCameraMeta(), *actor, *other);
    }
    scene->ShowSceneInstance(wasShown);
    return cachedCameraData;
}

std::shared_ptr<CameraOptions> ActionInstruction::GetCameraOptions(InstructionTrack* mainTrack) {
    ISceneInForce* scene = ISceneInForce::At(mainTrack, Index());
    if (!scene || !scene->HasSceneInstance()) return nullptr;
    std::vector<CameraTypes> types = {CameraTypes::Interaction};
    // The walking and wide shots are offered only with a walkable grid; otherwise the interaction
    // shot is the single choice.
    if (scene->HasWalkableGrid()) {
        for (CameraTypes t : {CameraTypes::PanRight, CameraTypes::PanLeft, CameraTypes::MoveForward,
                              CameraTypes::MoveBack, CameraTypes::WideShot, CameraTypes::Still}) {
            types.push_back(t);
        }
    }
    const bool bothSet = !CharacterID().empty() && !TargetID().empty();
    auto locationOf = [scene](const std::string& id) {
        ActorData* a = scene->GetActor(id);
        return a ? a->LocationID : std::string();
    };
    int selectedType = 0;
    std::string position;
    std::string lookat;
    const engine::Json camera = ParameterOrNull("camera");
    if (camera.is_object()) {
        // A missing entry gives "default", but an object without an id gives an empty string,
        // which is not replaced below.
        auto pick = [&camera](const char* name) {
            auto it = camera.find(name);
            return it != camera.end() && it->is_object() ? IdOf(*it) : std::string("default");
        };
        auto type = camera.find("type");
        if (type != camera.end() && type->is_object()) {
            auto id = type->find("id");
            // Only an integer id counts. A text such as "3" leaves the selected type at 0.
            if (id != type->end() && id->is_number_integer()) selectedType = id->get<int>();
        }
        position = pick("position");
        lookat = pick("target");
        // "default" becomes the location of the character, and for the look-at that of the target,
        // only when both are set. With one of them missing the word "default" is passed on.
        if (bothSet && position == "default") position = locationOf(CharacterID());
        if (bothSet && lookat == "default") lookat = locationOf(TargetID());
    } else if (bothSet) {
        position = locationOf(CharacterID());
        lookat = locationOf(TargetID());
    }
    return std::make_shared<CameraOptions>(std::move(types), scene->Locations(), selectedType, position, lookat);
}

} // namespace qv
