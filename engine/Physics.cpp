/*
 * Casts rays against the enabled colliders and gathers what they hit. The calls that take a Ray go
 * through CastAll, which filters the colliders and passes each hit to a callback: Raycast keeps
 * the nearest, RaycastAll collects and sorts. The origin-and-direction overloads build a Ray and
 * forward to them.
 */
#include "engine/Physics.h"

#include "engine/Object.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Calls f(hit) for every collider the ray hits.
template <class F>
void CastAll(const Ray& ray, float maxDistance, int layerMask, F&& f) {
    // Written as a negation so that a NaN distance is refused too: a comparison with NaN is false.
    if (ray.direction.SqrMagnitude() == 0.0f || !(maxDistance >= 0.0f)) return;
    if (!std::isfinite(ray.origin.x) || !std::isfinite(ray.origin.y) || !std::isfinite(ray.origin.z)) return;
    for (Collider* c : Collider::EnabledColliders()) {
        if (!c->IsActiveAndEnabled() || !LayerMask(layerMask).Contains(c->GetObject().Layer())) continue;
        RaycastHit hit;
        if (c->Raycast(ray, hit, maxDistance)) f(hit);
    }
}

} // namespace

bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask) {
    bool found = false;
    CastAll(ray, maxDistance, layerMask, [&](const RaycastHit& h) {
        // found is tested first because hit still holds the caller's old contents. With distances
        // 5, 3, 3 the second hit wins: a tie keeps the earlier collider.
        if (!found || h.distance < hit.distance) {
            hit = h;
            found = true;
        }
    });
    return found;
}

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance, int layerMask) {
    if (direction.SqrMagnitude() == 0.0f) return false;
    return Raycast(Ray(origin, direction), hit, maxDistance, layerMask);
}

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, int layerMask) {
    RaycastHit hit;
    return Raycast(origin, direction, hit, maxDistance, layerMask);
}

std::vector<RaycastHit> Physics::RaycastAll(const Ray& ray, float maxDistance, int layerMask) {
    std::vector<RaycastHit> hits;
    CastAll(ray, maxDistance, layerMask, [&](const RaycastHit& h) { hits.push_back(h); });
    // Stable, so hits at equal distance stay in collider order and the first one agrees with
    // Raycast's tie rule.
    std::stable_sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
    return hits;
}

std::vector<RaycastHit> Physics::RaycastAll(const Vector3& origin, const Vector3& direction, float maxDistance,
                                            int layerMask) {
    if (direction.SqrMagnitude() == 0.0f) return {};
    return RaycastAll(Ray(origin, direction), maxDistance, layerMask);
}

} // namespace engine
