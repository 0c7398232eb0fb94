/*
 * Keeps one global list of enabled colliders and tests rays against boxes, spheres and triangle
 * meshes placed by their object's transform. OnEnable and OnDisable maintain the list. The three
 * Raycast overrides work alone: each returns false without touching hit, or fills all its fields
 * and returns true, so a caller can reuse one RaycastHit over many colliders.
 */
#include "engine/Collider.h"

#include "engine/Matrix4x4.h"
#include "engine/Mesh.h"
#include "engine/Object.h"
#include "engine/Transform.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// The list holds plain pointers and owns nothing. Being a local static, it is built on first use,
// whatever the start-up order of other globals.
std::vector<Collider*>& Registry() {
    static std::vector<Collider*> colliders;
    return colliders;
}

// Does nothing when c is absent, so repeated calls do no harm; the order of the rest is kept.
void Unregister(Collider* c) {
    auto& all = Registry();
    all.erase(std::remove(all.begin(), all.end(), c), all.end());
}

} // namespace

Transform* RaycastHit::GetTransform() const { return collider ? &collider->GetTransform() : nullptr; }

// Covers a collider destroyed without OnDisable, which would otherwise leave a dangling pointer in
// the list.
Collider::~Collider() { Unregister(this); }

void Collider::OnEnable() {
    // Removing first rules out duplicates; a collider enabled again moves to the end.
    Unregister(this);
    Registry().push_back(this);
}

void Collider::OnDisable() { Unregister(this); }

// This is the live list, not a copy: enabling or disabling a collider while iterating over it
// invalidates the iterators.
const std::vector<Collider*>& Collider::EnabledColliders() { return Registry(); }

Bounds BoxCollider::GetBounds() const {
    Matrix4x4 m = GetTransform().LocalToWorldMatrix();
    Vector3 e = Vector3::Scale(size_, {0.5f, 0.5f, 0.5f});
    Bounds b{m.MultiplyPoint3x4(center_), Vector3::Zero()};
    // Any corner can become the extreme one after rotation, so all eight are transformed. The bits
    // of i pick the signs: i = 5 gives +x, -y, +z.
    for (int i = 0; i < 8; ++i) {
        Vector3 corner = center_ + Vector3{i & 1 ? e.x : -e.x, i & 2 ? e.y : -e.y, i & 4 ? e.z : -e.z};
        b.Encapsulate(m.MultiplyPoint3x4(corner));
    }
    return b;
}

bool BoxCollider::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const {
    Matrix4x4 toWorld = GetTransform().LocalToWorldMatrix();
    // A box flattened by a zero scale has no inverse matrix and is not hit.
    if (toWorld.Determinant() == 0.0f) return false;
    Matrix4x4 toLocal = toWorld.Inverse();
    // The local direction is not normalised, so the ray parameter stays a world distance.
    Vector3 o = toLocal.MultiplyPoint3x4(ray.origin);
    Vector3 d = toLocal.MultiplyVector(ray.direction);
    // Absolute values keep lo below hi when a size is negative.
    Vector3 half{std::fabs(size_.x) * 0.5f, std::fabs(size_.y) * 0.5f, std::fabs(size_.z) * 0.5f};
    Vector3 lo = center_ - half, hi = center_ + half;
    // Clips the ray against three pairs of planes. For a unit box at the origin and a ray from x =
    // -2 along +x, tNear becomes 1.5, tFar 2.5 and axis 0.
    float tNear = -Mathf::Infinity, tFar = Mathf::Infinity;
    int axis = -1;
    for (int i = 0; i < 3; ++i) {
        // Parallel to this pair of planes: the origin lies between them or the ray misses.
        // Skipping the rest avoids a division by zero.
        if (std::fabs(d[i]) < 1e-12f) {
            if (o[i] < lo[i] || o[i] > hi[i]) return false;
            continue;
        }
        float t1 = (lo[i] - o[i]) / d[i], t2 = (hi[i] - o[i]) / d[i];
        if (t1 > t2) std::swap(t1, t2);
        if (t1 > tNear) {
            tNear = t1;
            axis = i;
        }
        tFar = std::min(tFar, t2);
        if (tNear > tFar) return false;
    }
    if (axis < 0 || tNear < 0.0f || tNear > maxDistance) return false;
    Vector3 n;
    n[static_cast<std::size_t>(axis)] = d[axis] > 0.0f ? -1.0f : 1.0f;
    hit.distance = tNear;
    hit.point = ray.GetPoint(tNear);
    // Normals need the inverse transpose to stay perpendicular under uneven scale; toLocal is
    // already the inverse.
    hit.normal = toLocal.Transpose().MultiplyVector(n).Normalized();
    hit.collider = const_cast<BoxCollider*>(this);
    return true;
}

float SphereCollider::WorldRadius() const {
    Vector3 s = GetTransform().LossyScale();
    return std::fabs(radius_) * std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
}

Vector3 SphereCollider::WorldCenter() const { return GetTransform().TransformPoint(center_); }

Bounds SphereCollider::GetBounds() const {
    float r = WorldRadius();
    return {WorldCenter(), {r, r, r}};
}

bool SphereCollider::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const {
    Vector3 c = WorldCenter();
    float r = WorldRadius();
    Vector3 oc = ray.origin - c;
    // Solves t*t + 2*b*t + c2 = 0, which assumes a unit direction. With radius 1 and the centre 3
    // ahead, c2 = 8, b = -3, disc = 1 and t = 2.
    float c2 = oc.SqrMagnitude() - r * r;
    if (c2 <= 0.0f) return false;  // starts inside
    float b = Vector3::Dot(oc, ray.direction);
    if (b > 0.0f) return false;  // moving away
    float disc = b * b - c2;
    if (disc < 0.0f) return false;
    float t = -b - std::sqrt(disc);
    if (t < 0.0f || t > maxDistance) return false;
    hit.distance = t;
    hit.point = ray.GetPoint(t);
    hit.normal = (hit.point - c).Normalized();
    hit.collider = const_cast<SphereCollider*>(this);
    return true;
}

Bounds MeshCollider::GetBounds() const {
    if (!mesh_ || mesh_->VertexCount() == 0) return {GetTransform().Position(), Vector3::Zero()};
    Matrix4x4 m = GetTransform().LocalToWorldMatrix();
    const auto& v = mesh_->Vertices();
    Bounds b{m.MultiplyPoint3x4(v[0]), Vector3::Zero()};
    for (const Vector3& p : v) b.Encapsulate(m.MultiplyPoint3x4(p));
    return b;
}

bool MeshCollider::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const {
    if (!mesh_) return false;
    const Matrix4x4 toWorld = GetTransform().LocalToWorldMatrix();
    const auto& v = mesh_->Vertices();
    const std::vector<std::uint32_t> tri = mesh_->Triangles();
    // Shrinks with every accepted triangle, so the nearest one wins whatever the order of the
    // mesh.
    float best = maxDistance;
    bool found = false;
    Vector3 bestNormal;
    // In world space, so distances and normals need no conversion (Moller-Trumbore).
    for (std::size_t i = 0; i + 2 < tri.size(); i += 3) {
        if (tri[i] >= v.size() || tri[i + 1] >= v.size() || tri[i + 2] >= v.size()) continue;
        const Vector3 a = toWorld.MultiplyPoint3x4(v[tri[i]]);
        const Vector3 e1 = toWorld.MultiplyPoint3x4(v[tri[i + 1]]) - a;
        const Vector3 e2 = toWorld.MultiplyPoint3x4(v[tri[i + 2]]) - a;
        const Vector3 p = Vector3::Cross(ray.direction, e2);
        const float det = Vector3::Dot(e1, p);
        if (std::fabs(det) < 1e-12f) continue;
        const float inv = 1.0f / det;
        const Vector3 s = ray.origin - a;
        // u and w weigh the second and third vertex; the point is inside when neither is negative
        // and their sum is at most 1.
        const float u = Vector3::Dot(s, p) * inv;
        if (u < 0.0f || u > 1.0f) continue;
        const Vector3 q = Vector3::Cross(s, e1);
        const float w = Vector3::Dot(ray.direction, q) * inv;
        if (w < 0.0f || u + w > 1.0f) continue;
        const float t = Vector3::Dot(e2, q) * inv;
        if (t < 0.0f || t > best) continue;
        best = t;
        found = true;
        bestNormal = Vector3::Cross(e1, e2).Normalized();
    }
    if (!found) return false;
    // The face the ray meets.
    if (Vector3::Dot(bestNormal, ray.direction) > 0.0f) bestNormal = bestNormal * -1.0f;
    hit.distance = best;
    hit.point = ray.GetPoint(best);
    hit.normal = bestNormal;
    hit.collider = const_cast<MeshCollider*>(this);
    return true;
}

} // namespace engine
