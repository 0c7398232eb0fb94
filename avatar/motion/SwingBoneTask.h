#pragma once
// A swing bone's starting history, one entry per node: the rest rotations and the cleared last
// rotations and positions that the processor takes when it rebuilds its buffers.
#include "engine/Quaternion.h"
#include "engine/Vector3.h"

#include <vector>

namespace qv {

struct SwingBoneTask {
    std::vector<engine::Quaternion> initRotations;
    std::vector<engine::Quaternion> lastRotations;
    std::vector<engine::Vector3> lastPositions;

    void Resize(std::size_t nodes) {
        initRotations.assign(nodes, engine::Quaternion::Identity());
        lastRotations.assign(nodes, engine::Quaternion::Identity());
        lastPositions.assign(nodes, engine::Vector3::Zero());
    }
};

} // namespace qv
