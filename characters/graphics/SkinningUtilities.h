#pragma once
// Bind-pose arithmetic of the head-mesh repair.
#include "engine/Matrix4x4.h"
#include "engine/Quaternion.h"
#include "engine/Transform.h"
#include "engine/Vector3.h"

namespace qv {

class SkinningUtilities {
public:
    // The matrix of (position carried through the inverse of the original bind pose, rotation, scale).
    static engine::Matrix4x4 UpdateBindposeMatrix(const engine::Matrix4x4& originalBindpose, const engine::Vector3& position,
                                                  const engine::Quaternion& rotation, const engine::Vector3& scale) {
        return engine::Matrix4x4::TRS(originalBindpose.Inverse().MultiplyPoint(position), rotation, scale);
    }
    // Kept for the callers; bones keep their place.
    static void UpdateBoneLocalPosition(engine::Transform*, const engine::Vector3&) {}
};

} // namespace qv
