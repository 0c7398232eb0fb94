/*
 * Moves a camera between two stored points over the duration of a shot. Initialize fills the point
 * list, either by adopting a given one or by computing it from the scene's grid. Select and Play
 * then put the camera at its exact place on the way, while Update eases it toward that same place.
 * With a single point the camera is shown still and Update does nothing.
 */
#include "staging/MovingCameraAction.h"

#include "staging/CameraExtension.h"
#include "staging/GridShotPlacement.h"
#include "staging/SceneInstruction.h"

#include "engine/Mathf.h"
#include "engine/Transform.h"
#include "manuscript/IPreviewCamera.h"

namespace qv {

MovingCameraAction::MovingCameraAction(std::string positionID, std::string lookat, CameraTypes type)
    : locationID(std::move(positionID)), lookatID(std::move(lookat)), cameraType(type) {
    isOverride = true;
}

bool MovingCameraAction::Initialize(InstructionTrack* mainTrack, std::int32_t index, CameraDataList cameraDatas) {
    if (cameraDatas) {
        cameraData = std::move(cameraDatas);
        return true;
    }
    const auto line = GridShotPlacement::LineOfSight(mainTrack, index, locationID, lookatID);
    if (!line) return false;
    LogicalGrid* grid = line->scene->GetLogicalGrid();
    if (!grid) return false;
    // The duration goes into the placement, so changing it afterwards alters the pace of the move
    // but not the points computed here.
    GridShotPlacement::Result placed = GridShotPlacement::MovingShot(*grid, line->start, line->aim, cameraType, durationMS);
    if (!placed.ok) return false;
    cameraData = std::make_shared<std::vector<CameraData>>(std::move(placed.points));
    return true;
}

// Only the constructor arguments are handed on, so the copy needs its own Initialize before it has
// points to show.
std::unique_ptr<CameraActionBase> MovingCameraAction::Clone() const {
    return std::make_unique<MovingCameraAction>(locationID, lookatID, cameraType);
}

float MovingCameraAction::Fraction(std::int32_t timeOffset) const {
    if (durationMS <= 0) return 0.0f;
    // The clamp holds the camera at the end point once the shot has run out: with 4000 ms, an
    // offset of 1000 gives 0.25 and 5000 gives 1.
    return engine::Mathf::Clamp01(static_cast<float>(timeOffset) / static_cast<float>(durationMS));
}

void MovingCameraAction::Place(IPreviewCamera* camera, std::int32_t timeOffset, float fovFactor) {
    const CameraData* first = GetCameraDataPoint(0);
    if (first == nullptr) return;
    CameraData point = *first;
    // A single point (a default one adopted before the move is computed) is shown still.
    if (const CameraData* second = GetCameraDataPoint(1)) {
        point.Position = engine::Vector3::LerpUnclamped(first->Position, second->Position, Fraction(timeOffset));
    }
    CameraExtension::ApplyCameraPoint(camera, point, fovFactor);
}

void MovingCameraAction::Select(IPreviewCamera* camera, std::int32_t timeOffset, float fovFactor) {
    Place(camera, timeOffset, fovFactor);
}

void MovingCameraAction::Play(IPreviewCamera* camera, std::int32_t timeOffset, float fovFactor) {
    Place(camera, timeOffset, fovFactor);
}

void MovingCameraAction::Update(IPreviewCamera* camera, std::int32_t timeOffset) {
    const CameraData* first = GetCameraDataPoint(0);
    const CameraData* second = GetCameraDataPoint(1);
    if (camera == nullptr || first == nullptr || second == nullptr) return;
    engine::Transform* transform = camera->CameraTransform();
    if (transform == nullptr) return;
    const engine::Vector3 target = engine::Vector3::LerpUnclamped(first->Position, second->Position, Fraction(timeOffset));
    const engine::Vector3 current = transform->Position();
    // For a fixed target, a camera at 0 heading for 1 reaches 0.5, then 0.75, so the pace depends
    // on how often this is called.
    transform->SetPosition(current + (target - current) * 0.5f);
}

} // namespace qv
