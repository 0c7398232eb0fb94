/*
 * Settles on a single camera point in Initialize and applies that same point for both selection
 * and playback. The point is either taken over from the caller or placed on the scene's grid from
 * the speaker, the opposite actor and the scene camera. Until Initialize has stored a point,
 * Select and Play have nothing to apply.
 */
#include "staging/WideShotCameraAction.h"

#include "staging/ActorData.h"
#include "staging/CameraExtension.h"
#include "staging/GridShotPlacement.h"
#include "staging/ParameterText.h"
#include "staging/SceneInstruction.h"

#include "manuscript/InstructionBase.h"
#include "manuscript/InstructionTrack.h"
#include "manuscript/PlayableContainer.h"

#include "engine/Object.h"
#include "engine/Transform.h"

namespace qv {

WideShotCameraAction::WideShotCameraAction() { isOverride = true; }

bool WideShotCameraAction::Initialize(InstructionTrack* mainTrack, std::int32_t index, CameraDataList cameraDatas) {
    if (cameraDatas) {
        cameraData = std::move(cameraDatas);
        return true;
    }
    SceneInstruction* scene = GridShotPlacement::SceneAt(mainTrack, index);
    if (!scene) return false;
    const PlayableContainerPtr active = mainTrack->GetActivePlayableContainer(index);
    InstructionBase* instruction = active ? active->instruction.Get() : nullptr;
    // Positions and facing are brought up to date first, because the centre and the grid placement
    // below are computed from them.
    scene->UpdateActorPositions();
    scene->OrientCharacters();
    std::string id;
    if (instruction) {
        if (const JsonPtr parameters = instruction->Parameters()) {
            if (parameters->is_object() && parameters->contains("character")) id = ParameterText::Id((*parameters)["character"]);
        }
    }
    ActorData* actor = scene->GetActor(id);
    const std::optional<std::string> otherID = scene->GetOppositeCharacterID(id);
    ActorData* other = otherID ? scene->GetActor(*otherID) : nullptr;
    engine::Object* actorObject = actor ? actor->ActorObject.Get() : nullptr;
    if (!actor || !actorObject || !scene->HasSceneInstance()) return false;
    const engine::Transform& body = actorObject->GetTransform();
    // With a partner the centre is the midpoint: x = 0 and x = 2 give x = 1. Alone, it lies one
    // unit ahead of the speaker.
    const engine::Vector3 centre =
        other ? (actor->Position + other->Position) * 0.5f : actor->Position + body.Forward();
    LogicalGrid* grid = scene->GetLogicalGrid();
    if (!grid) return false;
    const float eyeY = actor->GetAveragedEyePosition().y;
    GridShotPlacement::Result placed = GridShotPlacement::WideShot(*grid, body.Position(), actor->Position, eyeY, centre,
                                                                   scene->SceneCameraMeta().Position);
    if (!placed.ok) return false;
    cameraData = std::make_shared<std::vector<CameraData>>(std::move(placed.points));
    return true;
}

// The clone starts without camera data, so it needs an Initialize of its own before it can show
// anything.
std::unique_ptr<CameraActionBase> WideShotCameraAction::Clone() const { return std::make_unique<WideShotCameraAction>(); }

void WideShotCameraAction::Select(IPreviewCamera* camera, std::int32_t /*timeOffset*/, float fovFactor) {
    // The time offset is unused since the view doesn't move; without a point the camera stays as
    // it is.
    if (const CameraData* point = GetCameraDataPoint(0)) CameraExtension::ApplyCameraPoint(camera, *point, fovFactor);
}

void WideShotCameraAction::Play(IPreviewCamera* camera, std::int32_t /*timeOffset*/, float fovFactor) {
    if (const CameraData* point = GetCameraDataPoint(0)) CameraExtension::ApplyCameraPoint(camera, *point, fovFactor);
}

} // namespace qv
