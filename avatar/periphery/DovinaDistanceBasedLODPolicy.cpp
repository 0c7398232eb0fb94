/*
 * Caches the camera's forward direction in Begin, which must run before GetLODFlag each frame, and
 * then judges each head by angle first and distance second.
 */
#include "avatar/periphery/DovinaDistanceBasedLODPolicy.h"

#include "avatar/periphery/DovinaLOD.h"
#include "engine/Camera.h"

namespace qv {

void DovinaDistanceBasedLODPolicy::Begin(const engine::Camera& camera) {
    cameraVector = camera.GetTransform().TransformVector(engine::Vector3::Forward());
}

DovinaLODFlags DovinaDistanceBasedLODPolicy::GetLODFlag(const engine::Camera& camera, const DovinaLOD& dovinaLod) {
    const engine::Transform* head = dovinaLod.headTransform.Get();
    if (!head) return DovinaLODFlags::None;
    const float angle = engine::Vector3::Angle(head->Forward(), cameraVector);
    // With limits 90 and 5, a head at 60 degrees is reduced at any distance; one at 180 faces the
    // camera and is reduced from exactly 5 on.
    if (angle < cullingAngle) return DovinaLODFlags::All;
    const float distance = engine::Vector3::Distance(head->Position(), camera.GetTransform().Position());
    return distance < cullingDistance ? DovinaLODFlags::None : DovinaLODFlags::All;
}

} // namespace qv
