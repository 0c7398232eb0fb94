#pragma once
// Plane of points p with Dot(normal, p) + distance == 0; normal is unit length.
#include <cmath>

#include "engine/Ray.h"
#include "engine/Vector3.h"

namespace engine {

struct Plane {
    Vector3 normal = Vector3::Up();
    float distance = 0.0f;

    constexpr Plane() = default;
    Plane(const Vector3& normal_, float distance_) : normal(normal_.Normalized()), distance(distance_) {}
    Plane(const Vector3& normal_, const Vector3& point) : normal(normal_.Normalized()), distance(-Vector3::Dot(normal, point)) {}
    // Clockwise a, b, c seen from the side the normal points to.
    Plane(const Vector3& a, const Vector3& b, const Vector3& c)
        : normal(Vector3::Cross(b - a, c - a).Normalized()), distance(-Vector3::Dot(normal, a)) {}

    // Signed: positive on the side the normal points to.
    float GetDistanceToPoint(const Vector3& p) const { return Vector3::Dot(normal, p) + distance; }
    bool GetSide(const Vector3& p) const { return GetDistanceToPoint(p) > 0.0f; }
    bool SameSide(const Vector3& a, const Vector3& b) const {
        float da = GetDistanceToPoint(a), db = GetDistanceToPoint(b);
        return (da > 0.0f && db > 0.0f) || (da <= 0.0f && db <= 0.0f);
    }
    Vector3 ClosestPointOnPlane(const Vector3& p) const { return p - normal * GetDistanceToPoint(p); }
    Plane Flipped() const {
        Plane r;
        r.normal = -normal;
        r.distance = -distance;
        return r;
    }

    // True when the ray meets the plane in front of its origin; enter is the distance along the ray
    // (negative when the plane is behind, 0 when the ray runs parallel).
    bool Raycast(const Ray& ray, float& enter) const {
        float along = Vector3::Dot(ray.direction, normal);
        float toPlane = -Vector3::Dot(ray.origin, normal) - distance;
        if (std::fabs(along) < 1e-7f) {
            enter = 0.0f;
            return false;
        }
        enter = toPlane / along;
        return enter > 0.0f;
    }
};

}  // namespace engine
