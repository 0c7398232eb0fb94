/*
 * Keeps a box as centre and half-size and works out its corners when a method needs them. Growing
 * it to hold a point or box goes to corners, widens those and converts back through FromMinMax.
 * The tests compare corners axis by axis, and touching counts as a hit. Extents must be zero or
 * more: with a negative one Min lies above Max and Contains fails for every point.
 */
#pragma once
// Axis-aligned box given by its centre and half-size. Bounds{c, e} takes the extents, like the fields.
#include <algorithm>
#include <cmath>

#include "engine/Ray.h"
#include "engine/Vector3.h"

namespace engine {

struct Bounds {
    Vector3 center;
    Vector3 extents;

    static constexpr Bounds FromCenterSize(const Vector3& center, const Vector3& size) { return {center, size * 0.5f}; }
    static constexpr Bounds FromMinMax(const Vector3& min, const Vector3& max) { return {(min + max) * 0.5f, (max - min) * 0.5f}; }

    constexpr Vector3 Min() const { return center - extents; }
    constexpr Vector3 Max() const { return center + extents; }
    constexpr Vector3 Size() const { return extents * 2.0f; }
    void SetMinMax(const Vector3& min, const Vector3& max) { *this = FromMinMax(min, max); }

    // Centre 0 with extents 1, given the point (3, 0, 0), becomes centre (1, 0, 0) with extents
    // (2, 1, 1). What the box covered before stays covered, so start a point set from its first
    // point.
    void Encapsulate(const Vector3& p) { SetMinMax(Vector3::Min(Min(), p), Vector3::Max(Max(), p)); }
    void Encapsulate(const Bounds& b) {
        Encapsulate(b.Min());
        Encapsulate(b.Max());
    }
    // Grows the size (not the extents) by amount on every axis.
    void Expand(float amount) { extents += Vector3::One() * (amount * 0.5f); }

    // Faces inclusive.
    bool Contains(const Vector3& p) const {
        Vector3 lo = Min(), hi = Max();
        return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
    }
    bool Intersects(const Bounds& b) const {
        Vector3 lo = Min(), hi = Max(), blo = b.Min(), bhi = b.Max();
        return lo.x <= bhi.x && hi.x >= blo.x && lo.y <= bhi.y && hi.y >= blo.y && lo.z <= bhi.z && hi.z >= blo.z;
    }
    Vector3 ClosestPoint(const Vector3& p) const { return Vector3::Min(Vector3::Max(p, Min()), Max()); }
    float SqrDistance(const Vector3& p) const { return (ClosestPoint(p) - p).SqrMagnitude(); }

    // Slab test. distance is where the ray enters the box (0 when the origin is inside).
    bool IntersectRay(const Ray& ray, float& distance) const {
        Vector3 lo = Min(), hi = Max();
        // Starting at 0 rejects boxes behind the origin, whose tFar is negative.
        float tNear = 0.0f, tFar = INFINITY;
        for (int i = 0; i < 3; ++i) {
            float o = ray.origin[i], d = ray.direction[i];
            // A ray parallel to the slab never crosses its planes; it can hit only if its origin
            // lies between them, and dividing by d could give infinity or NaN.
            if (std::fabs(d) < 1e-12f) {
                if (o < lo[i] || o > hi[i]) return false;
                continue;
            }
            float t1 = (lo[i] - o) / d, t2 = (hi[i] - o) / d;
            // With lo 1, hi 3, origin 5 and direction -1 the times come out as 4 and 2, so they
            // are swapped.
            if (t1 > t2) std::swap(t1, t2);
            tNear = std::max(tNear, t1);
            tFar = std::min(tFar, t2);
            if (tNear > tFar) return false;
        }
        // Counted in lengths of ray.direction; a miss leaves distance untouched.
        distance = tNear;
        return true;
    }
    bool IntersectRay(const Ray& ray) const {
        float d;
        return IntersectRay(ray, d);
    }

    bool operator==(const Bounds& o) const { return center == o.center && extents == o.extents; }
    bool operator!=(const Bounds& o) const { return !(*this == o); }
};

}  // namespace engine
