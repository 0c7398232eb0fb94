/*
 * Aims a still camera and shows it from one point. Initialize fills cameraData, either from the
 * list handed in or from a line of sight on the scene's grid; Select and Play then apply the point
 * at index 0 and ignore the time offset. When there is no such point, both leave the camera as it
 * is.
 */
#include "staging/StillCameraAction.h"

#include "staging/CameraExtension.h"
#include "staging/GridShotPlacement.h"
#include "staging/SceneInstruction.h"

namespace qv {

StillCameraAction::StillCameraAction(std::string positionID, std::string lookat)
    : locationID(std::move(positionID)), lookatID(std::move(lookat)) {
    isOverride = true;
}

bool StillCameraAction::Initialize(InstructionTrack* mainTrack, std::int32_t index, CameraDataList cameraDatas) {
    if (cameraDatas) {
        cameraData = std::move(cameraDatas);
        return true;
    }
    const auto line = GridShotPlacement::LineOfSight(mainTrack, index, locationID, lookatID);
    if (!line) return false;
    LogicalGrid* grid = line->scene->GetLogicalGrid();
    if (!grid) return false;
    GridShotPlacement::Result placed = GridShotPlacement::StillShot(*grid, line->start, line->aim);
    if (!placed.ok) return false;
    // No enabled cell: the points it had stay.
    if (!placed.points.empty()) cameraData = std::make_shared<std::vector<CameraData>>(std::move(placed.points));
    return true;
}

// Carries over the two ids but not the camera points, so the copy needs its own Initialize before
// it can show anything.
std::unique_ptr<CameraActionBase> StillCameraAction::Clone() const {
    return std::make_unique<StillCameraAction>(locationID, lookatID);
}

void StillCameraAction::Select(IPreviewCamera* camera, std::int32_t /*timeOffset*/, float fovFactor) {
    if (const CameraData* point = GetCameraDataPoint(0)) CameraExtension::ApplyCameraPoint(camera, *point, fovFactor);
}

void StillCameraAction::Play(IPreviewCamera* camera, std::int32_t /*timeOffset*/, float fovFactor) {
    if (const CameraData* point = GetCameraDataPoint(0)) CameraExtension::ApplyCameraPoint(camera, *point, fovFactor);
}

} // namespace qv
