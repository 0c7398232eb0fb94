#pragma once
// An axis-aligned box of the particle emitters: particles leaving the emitter's box die, as do
// those entering one of its obstacle boxes.
#include "engine/Vector3.h"

namespace qv {

class AABB {
public:
    engine::Vector3 vMin;
    engine::Vector3 vMax;
    engine::Vector3 center;

    // Bounds included.
    bool PointInsideAABB(const engine::Vector3& point) const {
        return point.x >= vMin.x && point.x <= vMax.x && point.y >= vMin.y && point.y <= vMax.y && point.z >= vMin.z &&
               point.z <= vMax.z;
    }
    // The box keeps its size; its centre goes to the position.
    void MoveAABB(const engine::Vector3& position) {
        const engine::Vector3 delta = position - center;
        vMin += delta;
        vMax += delta;
        center = position;
    }
};

} // namespace qv
