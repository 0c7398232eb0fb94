/*
 * Applies the first point of the adopted camera data, in the same way for selecting and playing
 * and whatever the time offset. Without such a point the camera stays as it is.
 */
#include "staging/SkipCameraAction.h"

#include "staging/CameraExtension.h"

namespace qv {

SkipCameraAction::SkipCameraAction() {
    isDefault = true;
    overridesTime = true;
    cameraOverrideDurationMS = 0;
}

bool SkipCameraAction::Initialize(InstructionTrack* /*mainTrack*/, std::int32_t /*index*/, CameraDataList cameraDatas) {
    cameraData = std::move(cameraDatas);
    return true;
}

// The copy gets the constructor's settings but no cameraData, so it needs its own Initialize.
std::unique_ptr<CameraActionBase> SkipCameraAction::Clone() const { return std::make_unique<SkipCameraAction>(); }

void SkipCameraAction::Select(IPreviewCamera* camera, std::int32_t /*timeOffset*/, float fovFactor) {
    if (const CameraData* point = GetCameraDataPoint(0)) CameraExtension::ApplyCameraPoint(camera, *point, fovFactor);
}

void SkipCameraAction::Play(IPreviewCamera* camera, std::int32_t /*timeOffset*/, float fovFactor) {
    if (const CameraData* point = GetCameraDataPoint(0)) CameraExtension::ApplyCameraPoint(camera, *point, fovFactor);
}

} // namespace qv
