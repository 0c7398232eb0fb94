#pragma once
// A humanoid pose as the kit passes it around: the hips' place and turn relative to the avatar's
// root, and the local rotation of every human bone the rig maps (identity for the others). Read
// from and put onto a skeleton through its humanoid rig description.
#include "engine/Avatar.h"
#include "engine/Quaternion.h"
#include "engine/Vector3.h"

#include <array>

namespace engine {
class Transform;
}

namespace qv {

class DovinaHumanPose {
public:
    engine::Vector3 bodyPosition;
    engine::Quaternion bodyRotation = engine::Quaternion::Identity();
    std::array<engine::Quaternion, engine::HumanTrait::BoneCount> boneRotations;
    std::array<bool, engine::HumanTrait::BoneCount> mapped{};

    DovinaHumanPose() { boneRotations.fill(engine::Quaternion::Identity()); }

    // The pose of the skeleton below root, as the rig maps it; bones the rig names but the
    // skeleton lacks are left unmapped.
    static DovinaHumanPose GetHumanPose(const engine::Avatar& avatar, engine::Transform& root);
    // Puts the pose onto the skeleton below root: mapped bones only.
    void SetHumanPose(const engine::Avatar& avatar, engine::Transform& root) const;
};

} // namespace qv
