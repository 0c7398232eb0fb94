/*
 * Draws a camera once into a render target and can copy the picture into a texture the caller then
 * owns. The size-based capture borrows a temporary target and hands it to the target-based one;
 * the posed captures move the camera first. Camera target, active target and pose are shared
 * engine state, so the captures save what they change and put it back before returning.
 */
#include "avatar/periphery/CameraExtensions.h"

#include "avatarclient/helpers/TransformExtensions.h"

#include "engine/Camera.h"
#include "engine/Graphics.h"
#include "engine/Quaternion.h"
#include "engine/Transform.h"

#include <algorithm>

namespace qv {

void CameraExtensions::Capture(engine::Camera& camera, engine::RenderTexture& renderTarget, const engine::Color& clearColor,
                               engine::Texture2D* result) {
    engine::RenderTexture* ownTarget = camera.TargetTexture();
    engine::RenderTexture* active = engine::RenderTexture::Active();
    camera.SetTargetTexture(&renderTarget);
    engine::RenderTexture::SetActive(&renderTarget);
    engine::Graphics::ClearRenderTarget(true, true, clearColor);
    camera.Render();
    if (result) {
        // ReadPixels copies from the active target, so it is set again instead of relying on what
        // Render leaves active.
        engine::RenderTexture::SetActive(&renderTarget);
        result->ReadPixels(engine::Rect(0, 0, static_cast<float>(renderTarget.Width()), static_cast<float>(renderTarget.Height())), 0, 0,
                           false);
        result->SetWrapMode(engine::TextureWrapMode::Clamp);
        result->Apply();
    }
    engine::RenderTexture::SetActive(active);
    camera.SetTargetTexture(ownTarget);
}

std::unique_ptr<engine::Texture2D> CameraExtensions::Capture(engine::Camera& camera, int width, int height, const engine::Color& clearColor,
                                                             engine::TextureFormat textureFormat) {
    engine::RenderTexture* target = engine::RenderTexture::GetTemporary(width, height, 24, engine::RenderTextureFormat::ARGB32, 4);
    auto texture = std::make_unique<engine::Texture2D>(width, height, textureFormat, false);
    Capture(camera, *target, clearColor, texture.get());
    // The pixels were already copied into the texture, so the temporary target can be given back
    // before returning.
    engine::RenderTexture::ReleaseTemporary(target);
    return texture;
}

void CameraExtensions::TransformAroundLerp(engine::Transform& transform, const engine::Transform* target, const engine::Vector3& position,
                                           const engine::Vector3& rotation, const engine::Vector3& selfRotation, float t) {
    TransformExtensions::TransformAroundLerp(transform, target, position, rotation, selfRotation, t);
}

std::unique_ptr<engine::Texture2D> CameraExtensions::CaptureWithBaseTransform(engine::Camera& camera, int width, int height,
                                                                              engine::Transform* target, const engine::Vector3& position,
                                                                              const engine::Vector3& rotation) {
    engine::Transform& t = camera.GetTransform();
    const engine::Vector3 oldPosition = t.Position();
    const engine::Quaternion oldRotation = t.Rotation();
    // With t at 1 the camera takes the full pose at once. The extra 180 degrees turn the camera
    // but not its offset: with position (0, 0, 2) and rotation (0, 30, 0) the offset is turned by
    // 30 degrees and the camera by 210, so it looks back at the target. Without a target the
    // picture is taken from where the camera stands.
    TransformAroundLerp(t, target, position, rotation, {0.0f, 180.0f, 0.0f}, 1.0f);
    auto texture = Capture(camera, width, height, engine::Color::White(), engine::TextureFormat::ARGB32);
    t.SetPosition(oldPosition);
    t.SetRotation(oldRotation);
    return texture;
}

// Takes refs and values, not references, because the arguments must stay valid while the routine
// is suspended.
engine::Routine CameraExtensions::CaptureWithBaseTransformRoutine(engine::Ref<engine::Camera> camera, int width, int height,
                                                                  engine::Ref<engine::Transform> target, engine::Vector3 position,
                                                                  engine::Vector3 rotation,
                                                                  std::function<void(std::unique_ptr<engine::Texture2D>)> callback) {
    co_await engine::EndOfFrame{};
    engine::Camera* cam = camera.Get();
    // A camera destroyed during the wait ends the routine without a call to the callback.
    if (!cam) co_return;
    auto texture = CaptureWithBaseTransform(*cam, width, height, target.Get(), position, rotation);
    if (callback) callback(std::move(texture));
}

} // namespace qv
