#pragma once
// The humanoid pose a sticker sets: where the body stands and how it turns, and one value per
// muscle of the rig.
#include "engine/Quaternion.h"
#include "engine/Vector3.h"

#include <vector>

namespace qv {

struct DovinaStickerPose {
    engine::Vector3 bodyPosition = engine::Vector3::Zero();
    engine::Quaternion bodyRotation = engine::Quaternion::Identity();
    std::vector<float> muscles;
};

} // namespace qv
