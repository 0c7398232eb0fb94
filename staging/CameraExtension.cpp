/*
 * Applies a stored camera point to the preview camera. The component and the transform are each
 * optional, and one is set even when the other is absent.
 */
#include "staging/CameraExtension.h"

#include "engine/Camera.h"
#include "engine/Quaternion.h"
#include "engine/Transform.h"
#include "manuscript/IPreviewCamera.h"

namespace qv {

void CameraExtension::SetFOV(engine::Camera* camera, float fov) {
    if (camera != nullptr) camera->SetFieldOfView(FOVFactor * fov);
}

void CameraExtension::ApplyCameraPoint(IPreviewCamera* camera, const CameraData& point, float fovFactor) {
    if (camera == nullptr) return;
    if (engine::Camera* component = camera->CameraComponent()) {
        component->SetNearClipPlane(NEAR_CLIP_PLANE);
        // Both factors multiply: a point of 40 with fovFactor 1.5 and FOVFactor 0.5 gives 30.
        SetFOV(component, point.FOV * fovFactor);
    }
    if (engine::Transform* transform = camera->CameraTransform()) {
        transform->SetPosition(point.Position);
        transform->SetRotation(engine::Quaternion::Euler(point.Rotation));
    }
}

} // namespace qv
