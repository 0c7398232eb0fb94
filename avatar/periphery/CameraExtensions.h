#pragma once
// Renders a camera once into a target and reads the picture back, optionally after placing the
// camera relative to a target. The camera's own target and the active target are left as they
// were. Main thread only.
#include "engine/Color.h"
#include "engine/Ref.h"
#include "engine/Routine.h"
#include "engine/Texture.h"
#include "engine/Vector3.h"

#include <functional>
#include <memory>

namespace engine {
class Camera;
class Transform;
} // namespace engine

namespace qv {

class CameraExtensions {
public:
    static void Capture(engine::Camera& camera, engine::RenderTexture& renderTarget, const engine::Color& clearColor,
                        engine::Texture2D* result);
    static void Capture(engine::Camera& camera, engine::RenderTexture& renderTarget, const engine::Color& clearColor) {
        Capture(camera, renderTarget, clearColor, nullptr);
    }
    static std::unique_ptr<engine::Texture2D> Capture(engine::Camera& camera, int width, int height, const engine::Color& clearColor,
                                                      engine::TextureFormat textureFormat);
    static std::unique_ptr<engine::Texture2D> Capture(engine::Camera& camera, int width, int height) {
        return Capture(camera, width, height, engine::Color::White(), engine::TextureFormat::ARGB32);
    }
    static std::unique_ptr<engine::Texture2D> CaptureWithBaseTransform(engine::Camera& camera, int width, int height,
                                                                       engine::Transform* target, const engine::Vector3& position,
                                                                       const engine::Vector3& rotation);
    // Waits for the end of the frame, then captures; the callback is required.
    static engine::Routine CaptureWithBaseTransformRoutine(engine::Ref<engine::Camera> camera, int width, int height,
                                                           engine::Ref<engine::Transform> target, engine::Vector3 position,
                                                           engine::Vector3 rotation,
                                                           std::function<void(std::unique_ptr<engine::Texture2D>)> callback);
    // Moves and turns transform part of the way (t clamped to [0, 1]) towards the pose given
    // relative to target: the offset position turned by the Euler angles rotation, and the target's
    // rotation times the Euler angles rotation + selfRotation. Nothing without a target.
    static void TransformAroundLerp(engine::Transform& transform, const engine::Transform* target, const engine::Vector3& position,
                                    const engine::Vector3& rotation, const engine::Vector3& selfRotation, float t);
};

} // namespace qv
