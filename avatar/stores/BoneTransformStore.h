#pragma once
#include "engine/Quaternion.h"
#include "engine/Ref.h"
#include "engine/Transform.h"
#include "engine/Vector3.h"

namespace qv {

// One bone of a bone store: its recorded local pose and the reference pose it is reset to.
struct BoneTransformStore {
    engine::Ref<engine::Transform> m_Transform;
    engine::Vector3 position;
    engine::Quaternion rotation;
    engine::Vector3 scale{1, 1, 1};
    engine::Vector3 originalPosition;
    engine::Quaternion originalRotation;
    engine::Vector3 originalScale{1, 1, 1};
};

} // namespace qv
