/*
 * Shows a single camera point, the first one of the list that Initialize took over. Select can
 * fall back to an earlier action when there is no such point, while Play then leaves the camera as
 * it is.
 */
#include "staging/DefaultCameraAction.h"

#include "staging/CameraExtension.h"

namespace qv {

DefaultCameraAction::DefaultCameraAction(bool isOverrideAction) {
    isOverride = isOverrideAction;
    isDefault = true;
}

bool DefaultCameraAction::Initialize(InstructionTrack* /*mainTrack*/, std::int32_t /*index*/, CameraDataList cameraDatas) {
    cameraData = std::move(cameraDatas);
    isInitialized = true;
    return true;
}

std::unique_ptr<CameraActionBase> DefaultCameraAction::Clone() const {
    // The copy carries the override flag but no points, so it needs its own Initialize before it
    // has a shot.
    return std::make_unique<DefaultCameraAction>(isOverride);
}

void DefaultCameraAction::Select(IPreviewCamera* camera, std::int32_t timeOffset, float fovFactor) {
    if (const CameraData* point = GetCameraDataPoint(0)) {
        CameraExtension::ApplyCameraPoint(camera, *point, fovFactor);
    } else if (CameraActionBase* previousValid = GetPreviousValid()) {
        previousValid->Select(camera, timeOffset, fovFactor);
    }
}

void DefaultCameraAction::Play(IPreviewCamera* camera, std::int32_t /*timeOffset*/, float fovFactor) {
    if (const CameraData* point = GetCameraDataPoint(0)) CameraExtension::ApplyCameraPoint(camera, *point, fovFactor);
}

} // namespace qv
