#pragma once
// The preview camera as the timeline's camera actions place it: its transform and its camera
// component. The renderer provides it; either may be missing while the renderer is being built.
namespace engine {
class Camera;
class Transform;
} // namespace engine

namespace qv {

class IPreviewCamera {
public:
    virtual ~IPreviewCamera() = default;
    virtual engine::Transform* CameraTransform() = 0;
    virtual engine::Camera* CameraComponent() = 0;
};

} // namespace qv
