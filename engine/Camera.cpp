#include "engine/Camera.h"

#include "engine/Object.h"
#include "engine/Transform.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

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
    targetWidth_ = std::max(width, 1);
    targetHeight_ = std::max(height, 1);
}

engine::Rect Camera::PixelRect() const {
    float w = static_cast<float>(targetWidth_), h = static_cast<float>(targetHeight_);
    return {rect_.x * w, rect_.y * h, rect_.width * w, rect_.height * h};
}

int Camera::PixelWidth() const { return static_cast<int>(std::lround(PixelRect().width)); }
int Camera::PixelHeight() const { return static_cast<int>(std::lround(PixelRect().height)); }

float Camera::Aspect() const {
    if (aspect_ > 0.0f) return aspect_;
    engine::Rect r = PixelRect();
    return r.height > 0.0f ? r.width / r.height : 1.0f;
}

Matrix4x4 Camera::ProjectionMatrix() const {
    float aspect = Aspect();
    if (orthographic_) {
        float h = orthographicSize_, w = orthographicSize_ * aspect;
        return Matrix4x4::Ortho(-w, w, -h, h, nearClip_, farClip_);
    }
    return Matrix4x4::Perspective(fieldOfView_, aspect, nearClip_, farClip_);
}

Matrix4x4 Camera::CameraToWorldMatrix() const {
    const Transform& t = GetTransform();
    return Matrix4x4::TRS(t.Position(), t.Rotation(), Vector3::One());
}

Matrix4x4 Camera::WorldToCameraMatrix() const { return CameraToWorldMatrix().Inverse(); }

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
    return {r.width != 0.0f ? (s.x - r.x) / r.width : 0.0f, r.height != 0.0f ? (s.y - r.y) / r.height : 0.0f, s.z};
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const { return ViewportToScreenPoint(WorldToViewportPoint(world)); }
Vector3 Camera::ScreenToWorldPoint(const Vector3& screen) const { return ViewportToWorldPoint(ScreenToViewportPoint(screen)); }

Ray Camera::ViewportPointToRay(const Vector3& viewport) const {
    Matrix4x4 toWorld = CameraToWorldMatrix();
    Vector3 nearPoint = ViewportToCamera({viewport.x, viewport.y, nearClip_});
    Vector3 origin = toWorld.MultiplyPoint3x4(nearPoint);
    Vector3 direction = orthographic_ ? toWorld.MultiplyVector(Vector3::Forward()) : toWorld.MultiplyVector(nearPoint);
    return Ray(origin, direction);
}

Ray Camera::ScreenPointToRay(const Vector3& screen) const { return ViewportPointToRay(ScreenToViewportPoint(screen)); }

} // namespace engine
