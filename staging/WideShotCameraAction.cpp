#include "staging/WideShotCameraAction.h"

#include "staging/CameraExtension.h"

namespace qv {

WideShotCameraAction::WideShotCameraAction() { isOverride = true; }

bool WideShotCameraAction::Initialize(InstructionTrack* /*mainTrack*/, std::int32_t /*index*/, CameraDataList cameraDatas) {
    if (!cameraDatas) return false;
    cameraData = std::move(cameraDatas);
    return true;
}

std::unique_ptr<CameraActionBase> WideShotCameraAction::Clone() const { return std::make_unique<WideShotCameraAction>(); }

void WideShotCameraAction::Select(IPreviewCamera* camera, std::int32_t /*timeOffset*/, float fovFactor) {
    if (const CameraData* point = GetCameraDataPoint(0)) CameraExtension::ApplyCameraPoint(camera, *point, fovFactor);
}

void WideShotCameraAction::Play(IPreviewCamera* camera, std::int32_t /*timeOffset*/, float fovFactor) {
    if (const CameraData* point = GetCameraDataPoint(0)) CameraExtension::ApplyCameraPoint(camera, *point, fovFactor);
}

} // namespace qv
