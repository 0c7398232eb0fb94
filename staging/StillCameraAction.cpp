#include "staging/StillCameraAction.h"

#include "staging/CameraExtension.h"

namespace qv {

StillCameraAction::StillCameraAction(std::string positionID, std::string lookat)
    : locationID(std::move(positionID)), lookatID(std::move(lookat)) {
    isOverride = true;
}

bool StillCameraAction::Initialize(InstructionTrack* /*mainTrack*/, std::int32_t /*index*/, CameraDataList cameraDatas) {
    if (!cameraDatas) return false;
    cameraData = std::move(cameraDatas);
    return true;
}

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
