#pragma once
// The distance-and-facing rule over many transforms at once: one result byte per transform, 0 for
// a transform that faces the camera within reach, 1 otherwise. Prepared for a parallel run; the
// manager does not use it.
#include "engine/Quaternion.h"
#include "engine/Vector3.h"

#include <cstdint>
#include <span>
#include <vector>

namespace qv {

struct LODJobs {
    engine::Vector3 cameraVector = engine::Vector3::Forward();
    engine::Vector3 cameraPosition = engine::Vector3::Zero();
    float cullingAngle = 90.0f;
    float cullingDistance = 5.0f;
    std::vector<std::uint8_t> results;

    std::uint8_t Execute(const engine::Vector3& position, const engine::Quaternion& rotation) const;
    // Fills results, one per pair.
    void Run(std::span<const engine::Vector3> positions, std::span<const engine::Quaternion> rotations);
};

} // namespace qv
