/*
 * Marks transforms that are near the camera and turned against its view direction with 0 and the
 * rest with 1, pairing positions and rotations by index up to the shorter span.
 */
#include "avatar/periphery/LODJobs.h"

#include <algorithm>

namespace qv {

std::uint8_t LODJobs::Execute(const engine::Vector3& position, const engine::Quaternion& rotation) const {
    const float angle = engine::Vector3::Angle(rotation * engine::Vector3::Forward(), cameraVector);
    const float distance = engine::Vector3::Distance(position, cameraPosition);
    // With the defaults, a transform turned 180 degrees from cameraVector at distance 3 gives 0;
    // at exactly 5, or turned 0 degrees, it gives 1.
    return angle >= cullingAngle && distance < cullingDistance ? 0 : 1;
}

void LODJobs::Run(std::span<const engine::Vector3> positions, std::span<const engine::Quaternion> rotations) {
    const std::size_t count = std::min(positions.size(), rotations.size());
    results.assign(count, 1);
    for (std::size_t i = 0; i < count; ++i) results[i] = Execute(positions[i], rotations[i]);
}

} // namespace qv
