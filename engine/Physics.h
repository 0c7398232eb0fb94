#pragma once
// Ray casts against the enabled colliders of active objects.
#include "engine/Collider.h"
#include "engine/LayerMask.h"
#include "engine/Ray.h"
#include "engine/Vector3.h"

#include <vector>

namespace engine {

class Physics {
public:
    static constexpr int AllLayers = LayerMask::Everything;
    // Every layer but "Ignore Raycast".
    static constexpr int DefaultRaycastLayers = ~(1 << LayerMask::IgnoreRaycastLayer);

    // The nearest hit within maxDistance of a collider whose object's layer is in layerMask.
    // A zero direction or a negative distance hits nothing.
    static bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                        float maxDistance = Mathf::Infinity, int layerMask = DefaultRaycastLayers);
    static bool Raycast(const Vector3& origin, const Vector3& direction, float maxDistance = Mathf::Infinity,
                        int layerMask = DefaultRaycastLayers);
    static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = Mathf::Infinity,
                        int layerMask = DefaultRaycastLayers);
    // Every hit, nearest first.
    static std::vector<RaycastHit> RaycastAll(const Ray& ray, float maxDistance = Mathf::Infinity,
                                              int layerMask = DefaultRaycastLayers);
    static std::vector<RaycastHit> RaycastAll(const Vector3& origin, const Vector3& direction,
                                              float maxDistance = Mathf::Infinity, int layerMask = DefaultRaycastLayers);
};

} // namespace engine
