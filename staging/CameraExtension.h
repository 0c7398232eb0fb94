#pragma once
// The global field-of-view factor of the preview camera, and placing the camera on a point.
#include "content/CameraData.h"

namespace engine {
class Camera;
}

namespace qv {

class IPreviewCamera;

class CameraExtension {
public:
    static constexpr float NEAR_CLIP_PLANE = 0.15f;

    static inline float FOVFactor = 1.0f;

    // The camera's field of view = FOVFactor x fov.
    static void SetFOV(engine::Camera* camera, float fov);
    // Near plane 0.15, field of view from the point times fovFactor, then position and rotation.
    static void ApplyCameraPoint(IPreviewCamera* camera, const CameraData& point, float fovFactor);
};

} // namespace qv
