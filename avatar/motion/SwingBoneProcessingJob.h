#pragma once
// The flat buffers of one swing-bone step, one slot per node of every registered swing bone, and
// the step for one slot. A slot's step reads and writes only its own entries and its own transform.
#include "engine/Quaternion.h"
#include "engine/Vector3.h"

#include <cstddef>
#include <vector>

namespace engine {
class Transform;
}

namespace qv {

class SwingBoneProcessingJob {
public:
    std::vector<float> drags, angelDrags, restoreDrags, velocityScales;
    std::vector<engine::Vector3> parentPositions;
    std::vector<engine::Quaternion> initRotations, lastRotations;
    std::vector<engine::Vector3> lastPositions;
    std::size_t oldSwingBoneCount = 0;

    // Every buffer made anew with n zeroed slots when n differs from the count they were made for.
    void InitializeBuffer(std::size_t n);
    void Release();

    // One node: eased back toward its rest rotation, its world rotation eased from last frame's,
    // and turned toward where it was and eased back from there.
    void Execute(std::size_t slot, engine::Transform& t);

    // "Equal" as the step means it: rotations by a dot product above 0.999999, positions by a
    // squared distance below 1e-10.
    static bool SameRotation(const engine::Quaternion& a, const engine::Quaternion& b);
    static bool SamePosition(const engine::Vector3& a, const engine::Vector3& b);
};

} // namespace qv
