#pragma once
// A camera: where the scene is seen from (its object's transform) and how it is projected.
// Camera space is the transform's own space without scale: +x right, +y up, +z forward.
// Viewport points run from (0,0) at the bottom left to (1,1) at the top right of the camera's
// rect; screen points are pixels of the render target from its bottom left. In both, z is the
// distance in front of the camera along its forward axis.
#include "engine/Color.h"
#include "engine/Component.h"
#include "engine/LayerMask.h"
#include "engine/Matrix4x4.h"
#include "engine/Ray.h"
#include "engine/Rect.h"
#include "engine/Ref.h"
#include "engine/Vector3.h"

#include <functional>
#include <vector>

namespace engine {

class RenderTexture;

// Skybox clears to the background colour like SolidColor (there is no sky).
enum class CameraClearFlags { Skybox, SolidColor, Depth, Nothing };

// An image step of a camera: source holds the camera's picture; the step must fill destination
// (Graphics::Blit(&source, &destination, material) for instance). Steps run in the order added,
// each one's destination the next one's source; the last destination is the camera's target.
using RenderImageStep = std::function<void(RenderTexture& source, RenderTexture& destination)>;

// What an image step does with its source. CopiedFirst: the step starts with a plain copy of the
// source into its destination and reads the source nowhere else, so when it is the camera's only
// step the camera draws straight into its target and hands that over as source and destination.
enum class ImageStepInput { Separate, CopiedFirst };

class Camera : public Component {
public:
    static constexpr const char* MAIN_CAMERA_TAG = "MainCamera";

    ~Camera() override;

    // The first enabled camera (in the order cameras were enabled) whose object is tagged
    // "MainCamera"; null when there is none.
    static Camera* Main();
    // The enabled cameras of active objects, in the order they were enabled.
    static std::vector<Camera*> AllCameras();
    static int AllCamerasCount();

    // Vertical, in degrees.
    float FieldOfView() const { return fieldOfView_; }
    void SetFieldOfView(float degrees) { fieldOfView_ = degrees; }
    float NearClipPlane() const { return nearClip_; }
    void SetNearClipPlane(float distance) { nearClip_ = distance; }
    float FarClipPlane() const { return farClip_; }
    void SetFarClipPlane(float distance) { farClip_ = distance; }
    bool Orthographic() const { return orthographic_; }
    void SetOrthographic(bool orthographic) { orthographic_ = orthographic; }
    // Half the view's height in world units, for orthographic projection.
    float OrthographicSize() const { return orthographicSize_; }
    void SetOrthographicSize(float size) { orthographicSize_ = size; }

    // Width / height: the pixel rect's, until set; ResetAspect goes back to that.
    float Aspect() const;
    void SetAspect(float aspect) { aspect_ = aspect; }
    void ResetAspect() { aspect_ = 0.0f; }

    const Color& BackgroundColor() const { return backgroundColor_; }
    void SetBackgroundColor(const Color& color) { backgroundColor_ = color; }
    CameraClearFlags ClearFlags() const { return clearFlags_; }
    void SetClearFlags(CameraClearFlags flags) { clearFlags_ = flags; }
    // The layers it draws.
    int CullingMask() const { return cullingMask_; }
    void SetCullingMask(int mask) { cullingMask_ = mask; }
    bool Culls(int layer) const { return !LayerMask(cullingMask_).Contains(layer); }
    // Cameras draw in increasing depth.
    float Depth() const { return depth_; }
    void SetDepth(float depth) { depth_ = depth; }

    // Null: the screen (Graphics::Screen()). The texture is not owned; the target size follows it.
    // A target deleted by its owner reads as null, so the camera draws to the screen instead.
    RenderTexture* TargetTexture() const;
    void SetTargetTexture(RenderTexture* texture);
    // Pixels of the render target (the screen or the texture), 1280 x 720 until set.
    int TargetWidth() const { return targetWidth_; }
    int TargetHeight() const { return targetHeight_; }
    void SetTargetSize(int width, int height);

    // Normalised part of the target it draws to.
    const engine::Rect& ViewportRect() const { return rect_; }
    void SetViewportRect(const engine::Rect& rect) { rect_ = rect; }
    engine::Rect PixelRect() const;
    int PixelWidth() const;
    int PixelHeight() const;

    Matrix4x4 ProjectionMatrix() const;
    // The inverse of the transform's position and rotation.
    Matrix4x4 WorldToCameraMatrix() const;
    Matrix4x4 CameraToWorldMatrix() const;

    Vector3 WorldToViewportPoint(const Vector3& world) const;
    Vector3 ViewportToWorldPoint(const Vector3& viewport) const;
    Vector3 WorldToScreenPoint(const Vector3& world) const;
    Vector3 ScreenToWorldPoint(const Vector3& screen) const;
    Vector3 ScreenToViewportPoint(const Vector3& screen) const;
    Vector3 ViewportToScreenPoint(const Vector3& viewport) const;
    // From the near plane, away from the camera through the point (z is ignored).
    Ray ViewportPointToRay(const Vector3& viewport) const;
    Ray ScreenPointToRay(const Vector3& screen) const;

    // Layers whose objects receive pointer events through this camera (kept for its users).
    int EventMask() const { return eventMask_; }
    void SetEventMask(int mask) { eventMask_ = mask; }

    // Draws the scene now into the target: pre-render callbacks, clear, the renderers of the
    // culled layers (opaque ones first, then transparent ones back to front) with the enabled
    // directional lights, the image steps, post-render callbacks. Works while disabled too.
    // The active render target is restored afterwards.
    void Render();
    // Renders every enabled camera in increasing depth, then drops temporaries idle for a while.
    static void RenderAll();

    // Handles for removal; callbacks may not add or remove callbacks of the same camera.
    int AddPreRenderCallback(std::function<void()> callback);
    void RemovePreRenderCallback(int handle);
    int AddPostRenderCallback(std::function<void()> callback);
    void RemovePostRenderCallback(int handle);
    int AddRenderImageStep(RenderImageStep step, ImageStepInput input = ImageStepInput::Separate);
    void RemoveRenderImageStep(int handle);

    void OnEnable() override;
    void OnDisable() override;

private:
    // Camera-space point of a viewport point.
    Vector3 ViewportToCamera(const Vector3& viewport) const;

    float fieldOfView_ = 60.0f;
    float nearClip_ = 0.3f;
    float farClip_ = 1000.0f;
    bool orthographic_ = false;
    float orthographicSize_ = 5.0f;
    float aspect_ = 0.0f;
    Color backgroundColor_ = Color::Black();
    CameraClearFlags clearFlags_ = CameraClearFlags::SolidColor;
    int cullingMask_ = LayerMask::Everything;
    float depth_ = 0.0f;
    Ref<RenderTexture> targetTexture_;
    int targetWidth_ = 1280;
    int targetHeight_ = 720;
    engine::Rect rect_{0.0f, 0.0f, 1.0f, 1.0f};
    int eventMask_ = LayerMask::Everything;
    template <class F>
    struct Hook {
        int handle;
        F fn;
    };
    std::vector<Hook<std::function<void()>>> preRender_, postRender_;
    struct ImageStepHook {
        int handle;
        RenderImageStep fn;
        ImageStepInput input;
    };
    std::vector<ImageStepHook> imageSteps_;
    int nextHandle_ = 1;
};

} // namespace engine
