/*
 * Places actors on the locations of a scene and answers questions about that scene through the
 * shared sceneInstance. A placement flows from the location into the ActorData and from there to
 * the engine object: stance, position and rotation are copied, corrected for neighbours, height
 * and pose, and written to the transform last. UpdateActorPositions writes the stored values out
 * again, whereas OrientCharacters turns the objects alone and leaves the stored rotation as it
 * was. The scene queries answer null, an empty value or 0 while there is no sceneInstance. Actors
 * is searched in insertion order, so the first match wins.
 */
#include "staging/SceneInstruction.h"

#include "staging/AnimatedExtra.h"
#include "staging/CameraOptions.h"
#include "staging/DefaultCameraBehaviour.h"
#include "staging/LogicalGrid.h"
#include "staging/Pathfinder.h"
#include "staging/SceneLocationOption.h"
#include "characters/shadow/BaseContactShadow.h"
#include "content/LocationContent.h"
#include "content/SceneContent.h"
#include "content/SceneInstance.h"
#include "engine/Animator.h"
#include "engine/Object.h"
#include "engine/Transform.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace qv {
namespace {

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

} // namespace

// ---- placing ----

void SceneInstruction::MoveActorToLocation(ActorData& actor) {
    LocationContent* location = sceneInstance ? sceneInstance->GetLocationByID(actor.LocationID) : nullptr;
    if (!location) return;
    // Stance, position and rotation are taken afresh from the location on each call, so the
    // corrections below never add up over repeated placings.
    actor.Stance = location->Stance;
    actor.Position = location->Position;
    actor.Rotation = location->Rotation;
    // Must come before the stance correction, because the result is built from the location's
    // position and would discard a height offset added earlier.
    if (Contains(actor.Stance, "StandingNormal")) actor.Position = AdjustPositionForInteractions(actor, *location);
    if (engine::Object* object = actor.ActorObject.Get()) {
        // The shadows sit on the floor under the feet, also of actors whose feet are above their origin.
        if (auto* shadow = object->GetComponent<BaseContactShadow>()) {
            shadow->SetProjectorsYOffset(BaseContactShadow::DEFAULT_PROJECTOR_Y_OFFSET - actor.GetYOffset());
        }
    }
    AdjustActorPosByStance(actor);
    // Written last: measuring a seated pose in GetStanceAdjustedPosition moves the object back to
    // its uncorrected place.
    if (engine::Object* object = actor.ActorObject.Get()) {
        object->GetTransform().SetPosition(actor.Position);
        object->GetTransform().SetEulerAngles(actor.Rotation);
    }
}

// Returns the location's position, shifted along the line to the first other actor on an adjacent
// location if either of the two has a height other than 1. Later neighbours are ignored once one
// has decided the result. Distances are measured between the locations and not the actors' current
// positions, so an earlier shift of the other actor does not influence this one.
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
        // The smaller actor decides. Heights of 0.5 and 1 give a factor of 0.5, so d is half of
        // maxDistance unless minDistance is larger; heights above 1 count as 1.
        const float factor = std::clamp(std::min(h1, h2), 0.0f, 1.0f);
        const float d = std::clamp(factor * maxDistance, minDistance, maxDistance);
        const engine::Vector3 towards = otherLocation->Position - location.Position;
        const float D = towards.Magnitude();
        // Two locations on the same spot give no direction, and the division by D below needs a
        // length above zero.
        if (D <= 0.0f) return location.Position;
        // Covers half of the gap and leaves the other half to the other actor's own placing: with
        // D = 2 and d = 1 the shift is 0.5. If D is smaller than d the shift is negative and moves
        // the actor away.
        const float shift = std::min((D - d) / 2.0f, D);
        return location.Position + towards * (shift / D);
    }
    return location.Position;
}

// Corrects actor.Position in place for one character type; other types keep theirs. The standing
// offset is added to whatever is there, so the position has to be the uncorrected one when this is
// called.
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

// Raises the actor until its hips are at the height hips above its place, and slides it along its
// facing direction by scoot times the height difference. The lift is the wanted height minus the
// measured one: with p.y = 1, seated hips at 1.3 and hips = 0.5, the pose reaches 0.3 and the lift
// is 0.2. The object itself is left at p, so the caller has to write the new position to the
// transform.
void SceneInstruction::GetStanceAdjustedPosition(ActorData& actor, float hips, float scoot) {
    const engine::Vector3 p = actor.Position;
    const float height = actor.ActorInstance ? actor.ActorInstance->GetHeightValue() : 1.0f;
    engine::Object* object = actor.ActorObject.Get();
    engine::Animator* animator = object ? object->GetComponent<engine::Animator>() : nullptr;
    if (object && !animator) animator = object->GetComponentInChildren<engine::Animator>(true);
    // The hips' world height in a pose, with the actor standing at its place.
    auto hipsIn = [&](const std::string& stance) -> std::optional<float> {
        // No measurement is possible without an object and its animator; the fallback for the lift
        // then applies.
        if (!object || !animator) return std::nullopt;
        object->GetTransform().SetPosition(p);
        object->GetTransform().SetEulerAngles(actor.Rotation);
        ActorData::RestoreAction restore = ActorData::PoseActor("neutral", stance, animator, actor.ActorInstance.get());
        engine::Transform* bone = animator->GetBoneTransform(engine::HumanBodyBones::Hips);
        std::optional<float> y;
        if (bone) y = bone->Position().y;
        // Runs also when the bone is missing, so that the measuring pose does not stay on the
        // actor.
        restore();
        return y;
    };
    // The standing height does not enter the lift. It only shows whether posing had an effect:
    // equal heights mean the seated pose was not really measured.
    const std::optional<float> standing = hipsIn("StandingNormal");
    const std::optional<float> seated = hipsIn(actor.Stance);
    // Without two different measurements the seat takes the height difference alone.
    const float vertical = standing && seated && *standing != *seated ? hips - (*seated - p.y)
                                                                       : std::fabs(1.0f - height) - 0.04f;
    // An actor of height 1 is not moved along this direction; one of height 0.8 moves by 0.2 times
    // scoot, and one above 1 moves the opposite way.
    const engine::Vector3 forward = engine::Quaternion::Euler(actor.Rotation) * engine::Vector3::Forward();
    actor.Position = p + engine::Vector3::Up() * vertical + forward * ((1.0f - height) * scoot);
}

// Ids are unique keys here, and a second actor under a used id is refused with an exception before
// the list changes.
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

// Returns the ActorID of the first actor stored under another key. With more than two actors on
// stage, the insertion order decides which one that is.
std::optional<std::string> SceneInstruction::GetOppositeCharacterID(const std::string& id) const {
    for (const auto& [key, actor] : Actors) {
        if (key != id && actor) return actor->ActorID;
    }
    return std::nullopt;
}

ActorData* SceneInstruction::GetActor(const std::string& id) {
    // The cast selects the const overload; without it the call would resolve to this function
    // again and never end.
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
        // Stays empty without a grid, a neighbour or a route, and is handed over all the same, so
        // each animated extra gets a path on every call.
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

// Returns whether the scene was active before, which lets a caller put the earlier state back.
// False also stands for having no scene at all.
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
        // The option shares ownership of the location, so it stays usable independently of this
        // list.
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

// Applies the stored position and rotation without recalculating them. Called after
// OrientCharacters, it replaces the turn made there with the stored rotation.
void SceneInstruction::UpdateActorPositions() {
    for (const auto& [key, actor] : Actors) {
        engine::Object* object = actor ? actor->ActorObject.Get() : nullptr;
        if (!object) continue;
        object->GetTransform().SetPosition(actor->Position);
        object->GetTransform().SetEulerAngles(actor->Rotation);
    }
}

// Turns standing actors towards the common centre of the occupied locations. Two actors at x = 0
// and x = 4 with z = 0 both look at x = 2. A single actor has nobody to face and keeps its
// rotation.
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
        // Seated actors and those on walking locations keep their direction, although their
        // locations counted towards the centre.
        if (!object || !Contains(actor->Stance, "Standing") || (location && location->WalkingLocation)) continue;
        // The target takes the actor's own height, so that the actor turns about the vertical and
        // does not tilt.
        object->GetTransform().LookAt(engine::Vector3{x, actor->Position.y, z});
    }
}

} // namespace qv
