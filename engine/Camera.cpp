/*
 * Keeps the list of enabled cameras, converts points between world, viewport and screen space, and
 * draws a scene into a render target. World conversions pass through camera space in both
 * directions with the same half extents, so one undoes the other away from the camera plane.
 * Render first sizes the camera to its target, because the pixel rect, aspect and projection
 * follow from that size. It then collects draw items, sorts them, picks lights for each item and
 * hands the picture through the image steps. RenderAll does this for the enabled cameras in depth
 * order.
 */
#include "engine/Camera.h"

#include "engine/Graphics.h"
#include "engine/Light.h"
#include "engine/Material.h"
#include "engine/Object.h"
#include "engine/RenderBackend.h"
#include "engine/Renderer.h"
#include "engine/Scene.h"
#include "engine/Texture.h"
#include "engine/Time.h"
#include "engine/Transform.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Holds plain pointers and owns none, so a camera must leave the list before it dies; the
// destructor sees to that even without a call to OnDisable. Being built on first use, the list
// does not depend on static initialisation order.
std::vector<Camera*>& Registry() {
    static std::vector<Camera*> cameras;
    return cameras;
}

void Unregister(Camera* camera) {
    auto& all = Registry();
    all.erase(std::remove(all.begin(), all.end(), camera), all.end());
}

} // namespace

Camera::~Camera() { Unregister(this); }

void Camera::OnEnable() {
    // Removing first keeps a camera from being listed twice and moves one that is enabled again to
    // the end, the order Main and AllCameras go by.
    Unregister(this);
    Registry().push_back(this);
}

void Camera::OnDisable() { Unregister(this); }

Camera* Camera::Main() {
    for (Camera* c : Registry()) {
        if (c->GetObject().Tag() == MAIN_CAMERA_TAG) return c;
    }
    return nullptr;
}

std::vector<Camera*> Camera::AllCameras() { return Registry(); }
int Camera::AllCamerasCount() { return static_cast<int>(Registry().size()); }

void Camera::SetTargetSize(int width, int height) {
    // A zero or negative size becomes one pixel, so the target has an area when Aspect divides by
    // the height.
    targetWidth_ = std::max(width, 1);
    targetHeight_ = std::max(height, 1);
}

engine::Rect Camera::PixelRect() const {
    float w = static_cast<float>(targetWidth_), h = static_cast<float>(targetHeight_);
    // A rect of (0.5, 0, 0.5, 1) on a 1280 x 720 target gives x 640, y 0, width 640, height 720.
    return {rect_.x * w, rect_.y * h, rect_.width * w, rect_.height * h};
}

int Camera::PixelWidth() const { return static_cast<int>(std::lround(PixelRect().width)); }
int Camera::PixelHeight() const { return static_cast<int>(std::lround(PixelRect().height)); }

float Camera::Aspect() const {
    // Zero means unset, and a negative value counts as unset too. The ratio then comes from the
    // pixel rect: 1280 x 720 gives about 1.78. A rect without height gives 1 instead of a division
    // by zero.
    if (aspect_ > 0.0f) return aspect_;
    engine::Rect r = PixelRect();
    return r.height > 0.0f ? r.width / r.height : 1.0f;
}

Matrix4x4 Camera::ProjectionMatrix() const {
    float aspect = Aspect();
    if (orthographic_) {
        // The size is half the height: 5 at an aspect of 1.78 shows 10 units vertically and about
        // 17.8 across.
        float h = orthographicSize_, w = orthographicSize_ * aspect;
        return Matrix4x4::Ortho(-w, w, -h, h, nearClip_, farClip_);
    }
    return Matrix4x4::Perspective(fieldOfView_, aspect, nearClip_, farClip_);
}

Matrix4x4 Camera::CameraToWorldMatrix() const {
    const Transform& t = GetTransform();
    // Unit scale keeps camera-space lengths equal to world lengths, so clip distances and z stay
    // in world units on a scaled object.
    return Matrix4x4::TRS(t.Position(), t.Rotation(), Vector3::One());
}

Matrix4x4 Camera::WorldToCameraMatrix() const { return CameraToWorldMatrix().Inverse(); }

// Maps 0..1 to -1..1, then to the half extents of the view. In perspective these are taken at
// distance 1 and grow with z: at 60 degrees halfH is 0.577, so v.y = 1 and z = 10 give y = 5.77.
// Orthographic extents are the same at any depth.
Vector3 Camera::ViewportToCamera(const Vector3& v) const {
    float halfH = orthographic_ ? orthographicSize_ : std::tan(fieldOfView_ * Mathf::Deg2Rad * 0.5f);
    float halfW = halfH * Aspect();
    float scale = orthographic_ ? 1.0f : v.z;
    return {(2.0f * v.x - 1.0f) * halfW * scale, (2.0f * v.y - 1.0f) * halfH * scale, v.z};
}

Vector3 Camera::ViewportToWorldPoint(const Vector3& viewport) const {
    return CameraToWorldMatrix().MultiplyPoint3x4(ViewportToCamera(viewport));
}

Vector3 Camera::WorldToViewportPoint(const Vector3& world) const {
    // The reverse of ViewportToCamera. In perspective a point behind the camera has a negative z,
    // which mirrors its x and y, so callers must look at the sign of z before using them.
    Vector3 c = WorldToCameraMatrix().MultiplyPoint3x4(world);
    float halfH = orthographic_ ? orthographicSize_ : std::tan(fieldOfView_ * Mathf::Deg2Rad * 0.5f);
    float halfW = halfH * Aspect();
    // Points in the camera plane project to infinity; keep them finite and on their side.
    float depth = orthographic_ ? 1.0f : (std::fabs(c.z) > 1e-7f ? c.z : std::copysign(1e-7f, c.z));
    return {c.x / (depth * halfW) * 0.5f + 0.5f, c.y / (depth * halfH) * 0.5f + 0.5f, c.z};
}

Vector3 Camera::ViewportToScreenPoint(const Vector3& v) const {
    engine::Rect r = PixelRect();
    return {r.x + v.x * r.width, r.y + v.y * r.height, v.z};
}

Vector3 Camera::ScreenToViewportPoint(const Vector3& s) const {
    engine::Rect r = PixelRect();
    // An axis on which the rect has no extent yields 0 instead of dividing by zero.
    return {r.width != 0.0f ? (s.x - r.x) / r.width : 0.0f, r.height != 0.0f ? (s.y - r.y) / r.height : 0.0f, s.z};
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const { return ViewportToScreenPoint(WorldToViewportPoint(world)); }
Vector3 Camera::ScreenToWorldPoint(const Vector3& screen) const { return ViewportToWorldPoint(ScreenToViewportPoint(screen)); }

Ray Camera::ViewportPointToRay(const Vector3& viewport) const {
    Matrix4x4 toWorld = CameraToWorldMatrix();
    // The caller's z is replaced by the near distance. The camera sits at the origin of its own
    // space, so in perspective this point is also the direction of the ray; orthographic rays all
    // run along forward.
    Vector3 nearPoint = ViewportToCamera({viewport.x, viewport.y, nearClip_});
    Vector3 origin = toWorld.MultiplyPoint3x4(nearPoint);
    Vector3 direction = orthographic_ ? toWorld.MultiplyVector(Vector3::Forward()) : toWorld.MultiplyVector(nearPoint);
    return Ray(origin, direction);
}

Ray Camera::ScreenPointToRay(const Vector3& screen) const { return ViewportPointToRay(ScreenToViewportPoint(screen)); }

RenderTexture* Camera::TargetTexture() const { return targetTexture_.Get(); }

void Camera::SetTargetTexture(RenderTexture* texture) {
    targetTexture_ = texture;
    // Clearing the texture leaves the old size in place until the next Render takes the size of
    // the screen.
    if (texture) SetTargetSize(texture->Width(), texture->Height());
}

namespace {

struct DrawItem {
    Renderer* renderer;
    const Mesh* mesh;
    Matrix4x4 model;
    const Material* material;
    int subMesh;
    int queue;
    float distance;  // to the bounds' centre, squared: the order of transparent draws
    float reach;     // to the far side of the bounds: the order of opaque draws
};

// The boundary itself counts as transparent: 2499 sorts near to far, 2500 far to near.
constexpr int TRANSPARENT_QUEUE = 2500;
// Free temporaries nobody took for this many frames are destroyed by RenderAll.
constexpr int TEMPORARY_IDLE_FRAMES = 15;

// All of a camera's hook lists draw from the same counter, so a handle is unique across them and a
// handle passed to the wrong Remove function matches nothing.
template <class H>
int AddHook(std::vector<H>& hooks, int& next, decltype(H::fn) fn) {
    hooks.push_back({next, std::move(fn)});
    return next++;
}

// Keeps the order of the remaining hooks, which is the order they run in; an unknown handle
// changes nothing.
template <class H>
void RemoveHook(std::vector<H>& hooks, int handle) {
    hooks.erase(std::remove_if(hooks.begin(), hooks.end(), [handle](const H& h) { return h.handle == handle; }),
                hooks.end());
}

} // namespace

int Camera::AddPreRenderCallback(std::function<void()> callback) { return AddHook(preRender_, nextHandle_, std::move(callback)); }
void Camera::RemovePreRenderCallback(int handle) { RemoveHook(preRender_, handle); }
int Camera::AddPostRenderCallback(std::function<void()> callback) { return AddHook(postRender_, nextHandle_, std::move(callback)); }
void Camera::RemovePostRenderCallback(int handle) { RemoveHook(postRender_, handle); }
int Camera::AddRenderImageStep(RenderImageStep step, ImageStepInput input) {
    imageSteps_.push_back({nextHandle_, std::move(step), input});
    return nextHandle_++;
}
void Camera::RemoveRenderImageStep(int handle) { RemoveHook(imageSteps_, handle); }

void Camera::Render() {
    RenderTexture* previousActive = RenderTexture::Active();
    for (std::size_t i = 0; i < preRender_.size(); ++i) preRender_[i].fn();

    // Read after the pre-render callbacks, so a target texture they set already applies to this
    // picture.
    RenderTexture* target = TargetTexture();
    if (!target) target = &Graphics::Screen();
    SetTargetSize(target->Width(), target->Height());
    RenderTexture* into = target;
    // A lone step that copies the picture over first would only copy it into the target again; a
    // target without a full depth buffer still gets the picture drawn with one.
    const bool intoTarget = imageSteps_.size() == 1 && imageSteps_[0].input == ImageStepInput::CopiedFirst &&
                            target->DepthBits() >= 24;
    if (!imageSteps_.empty() && !intoTarget) {
        into = RenderTexture::GetTemporary(target->Width(), target->Height(), std::max(target->DepthBits(), 24),
                                           target->Format(), target->AntiAliasing());
    }

    engine::Rect pr = PixelRect();
    // Position and size are rounded separately, and the size is held to at least one pixel so that
    // a tiny rect still gives a viewport with an area.
    detail::PixelRect viewport{static_cast<int>(std::lround(pr.x)), static_cast<int>(std::lround(pr.y)),
                               std::max(1, static_cast<int>(std::lround(pr.width))),
                               std::max(1, static_cast<int>(std::lround(pr.height)))};
    RenderTexture::SetActive(into);
    detail::BindTarget(into, &viewport);
    switch (clearFlags_) {
    case CameraClearFlags::Skybox:
    case CameraClearFlags::SolidColor: detail::ClearTarget(true, true, backgroundColor_); break;
    case CameraClearFlags::Depth: detail::ClearTarget(false, true, backgroundColor_); break;
    case CameraClearFlags::Nothing: break;
    }

    detail::FrameConstants frame;
    frame.view = WorldToCameraMatrix();
    frame.projection = ProjectionMatrix();
    frame.cameraPosition = GetTransform().Position();
    frame.ambient = RenderSettings::AmbientLight();
    frame.time = static_cast<float>(Time::TimeSinceStart());

    Scene& scene = GetScene();
    std::vector<Light*> lights;
    for (Light* l : Light::AllLights()) {
        if (l->IsRealtime() && &l->GetScene() == &scene && l->IsActiveAndEnabled()) lights.push_back(l);
    }
    // Directional lights move to the front; within both groups the order stays as it was, so the
    // choice of lights does not flicker between equal candidates.
    std::stable_partition(lights.begin(), lights.end(), [](const Light* l) { return l->Type() == LightType::Directional; });

    std::vector<DrawItem> items;
    const Vector3 eye = frame.cameraPosition;
    for (Renderer* r : scene.FindObjectsOfType<Renderer>()) {
        if (!r->IsActiveAndEnabled() || Culls(r->GetObject().Layer())) continue;
        const auto& materials = r->SharedMaterials();
        if (materials.empty()) continue;
        const Mesh* mesh = r->MeshForDrawing();
        if (!mesh || mesh->VertexCount() == 0) continue;
        Matrix4x4 model = r->MatrixForDrawing();
        const Bounds bounds = r->WorldBounds();
        const float distance = (bounds.center - eye).SqrMagnitude();
        // With the eye at the origin, a box centred 10 away with extents (1, 1, 1) has distance
        // 100 and reach 11.7. A room centred 5 away with extents (10, 10, 10) has reach 22.3 and
        // is drawn after it, though its centre is nearer.
        const float reach = std::sqrt(distance) + bounds.extents.Magnitude();
        for (int sm = 0; sm < mesh->SubMeshCount(); ++sm) {
            // Submeshes beyond the material list reuse the last material: three submeshes with two
            // materials use 0, 1, 1.
            const Material* m = materials[std::min<std::size_t>(static_cast<std::size_t>(sm), materials.size() - 1)];
            if (!m || !m->GetShader()) continue;
            items.push_back({r, mesh, model, m, sm, m->RenderQueue(), distance, reach});
        }
    }
    std::stable_sort(items.begin(), items.end(), [](const DrawItem& a, const DrawItem& b) {
        if (a.queue != b.queue) return a.queue < b.queue;
        if (a.queue >= TRANSPARENT_QUEUE) return a.distance > b.distance;
        // Opaque near to far: what is hidden behind a nearer object fails the depth test before
        // it is shaded, which is most of a software rasteriser's time. By the far side of the
        // bounds, so that what encloses the rest (walls, floor) comes after what stands inside it.
        return a.reach < b.reach;
    });
    std::vector<std::pair<float, Light*>> local;
    for (const DrawItem& item : items) {
        const int layer = item.renderer->GetObject().Layer();
        // Lights are chosen anew for each item. Only the count is reset; slots past it may still
        // hold values of an earlier item.
        frame.lightCount = 0;
        auto add = [&](Light* l) {
            const int i = frame.lightCount++;
            frame.lightDirections[i] = l->GetTransform().Forward();
            frame.lightColors[i] = l->GetColor() * l->Intensity();
            const Vector3 p = l->GetTransform().Position();
            const float kind = l->Type() == LightType::Directional ? 0.0f : l->Type() == LightType::Point ? 1.0f : 2.0f;
            frame.lightPositions[i] = {p.x, p.y, p.z, kind};
            const float outer = std::cos(l->SpotAngle() * 0.5f * Mathf::Deg2Rad);
            // Cosine falls as the angle grows, so the inner cosine is the larger one. The inner
            // angle is capped at the outer, and the small offset keeps the two cosines apart even
            // when the angles are equal.
            const float inner = std::cos(std::min(l->InnerSpotAngle(), l->SpotAngle()) * 0.5f * Mathf::Deg2Rad);
            // The floor only protects the inverse square from a zero range; the first component
            // passes the range on unchanged.
            const float range = std::max(l->Range(), 1e-4f);
            frame.lightParams[i] = {l->Range(), outer, std::max(inner, outer + 1e-4f), 1.0f / (range * range)};
        };
        // Directional lights first, then the point and spot lights nearest to the renderer.
        local.clear();
        const Vector3 centre = item.renderer->WorldBounds().center;
        for (Light* l : lights) {
            if (!LayerMask(l->CullingMask()).Contains(layer)) continue;
            if (l->Type() == LightType::Directional) {
                if (frame.lightCount < detail::FrameConstants::MAX_LIGHTS) add(l);
            } else {
                local.emplace_back((l->GetTransform().Position() - centre).SqrMagnitude(), l);
            }
        }
        std::stable_sort(local.begin(), local.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [distance, l] : local) {
            // Directional lights have taken their slots by now, so local ones share what is left,
            // nearest first. Testing for equality is enough because add raises the count by one
            // and the loop above stops at the same limit.
            if (frame.lightCount == detail::FrameConstants::MAX_LIGHTS) break;
            add(l);
        }
        for (int pass = 0; pass < item.material->PassCount(); ++pass) {
            detail::Draw(*item.mesh, item.subMesh, *item.material, pass, item.model, frame, this);
        }
    }

    // With two steps, the first reads the temporary the scene was drawn into and writes a second
    // one, and the next reads that and writes the target. Each temporary goes back once its reader
    // is done. When the scene went straight into the target, source and destination are both the
    // target, which must not be released.
    RenderTexture* source = into;
    for (std::size_t i = 0; i < imageSteps_.size(); ++i) {
        const bool last = i + 1 == imageSteps_.size();
        RenderTexture* dest = last ? target
                                   : RenderTexture::GetTemporary(target->Width(), target->Height(), 0, target->Format());
        RenderTexture::SetActive(dest);
        imageSteps_[i].fn(*source, *dest);
        if (source != target) RenderTexture::ReleaseTemporary(source);
        source = dest;
    }

    // Runs before the previous target is restored, so the last target this method made active is
    // the camera's own.
    for (std::size_t i = 0; i < postRender_.size(); ++i) postRender_[i].fn();
    RenderTexture::SetActive(previousActive);
}

void Camera::RenderAll() {
    // Sorting a copy leaves the registry in enabling order, which Main depends on. Cameras of
    // equal depth keep that order too.
    std::vector<Camera*> cameras = AllCameras();
    std::stable_sort(cameras.begin(), cameras.end(), [](const Camera* a, const Camera* b) { return a->Depth() < b->Depth(); });
    for (Camera* c : cameras) c->Render();
    RenderTexture::ReleaseIdleTemporaries(TEMPORARY_IDLE_FRAMES);
}

} // namespace engine
