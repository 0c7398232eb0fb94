/*
 * Reads a humanoid pose off a skeleton and writes it back, finding bones by the names the rig
 * gives. GetHumanPose marks the bones it finds as mapped and SetHumanPose touches only those, so a
 * pose also fits a skeleton that lacks some of them.
 */
#include "avatar/body/DovinaHumanPose.h"

#include "engine/Object.h"
#include "engine/Transform.h"

#include <functional>

namespace qv {
namespace {

// Depth-first, so a match below an earlier child wins over a later sibling of the same name; root
// itself is never matched.
engine::Transform* FindBelow(engine::Transform& root, const std::string& name) {
    if (name.empty()) return nullptr;
    std::function<engine::Transform*(engine::Transform&)> find = [&](engine::Transform& t) -> engine::Transform* {
        for (auto* child : t.Children()) {
            if (child->Name() == name) return child;
            if (auto* below = find(*child)) return below;
        }
        return nullptr;
    };
    return find(root);
}

} // namespace

DovinaHumanPose DovinaHumanPose::GetHumanPose(const engine::Avatar& avatar, engine::Transform& root) {
    DovinaHumanPose pose;
    for (int i = 0; i < engine::HumanTrait::BoneCount; ++i) {
        engine::Transform* bone = FindBelow(root, avatar.BoneName(static_cast<engine::HumanBodyBones>(i)));
        if (bone == nullptr) continue;
        pose.mapped[static_cast<std::size_t>(i)] = true;
        pose.boneRotations[static_cast<std::size_t>(i)] = bone->LocalRotation();
        // With root and hips both turned 90 degrees about the same world axis, bodyRotation comes
        // out as identity.
        if (i == static_cast<int>(engine::HumanBodyBones::Hips)) {
            pose.bodyPosition = root.InverseTransformPoint(bone->Position());
            pose.bodyRotation = root.Rotation().Inverse() * bone->Rotation();
        }
    }
    return pose;
}

void DovinaHumanPose::SetHumanPose(const engine::Avatar& avatar, engine::Transform& root) const {
    for (int i = 0; i < engine::HumanTrait::BoneCount; ++i) {
        if (!mapped[static_cast<std::size_t>(i)]) continue;
        engine::Transform* bone = FindBelow(root, avatar.BoneName(static_cast<engine::HumanBodyBones>(i)));
        if (bone == nullptr) continue;
        // The hips are placed from root, so their entry in boneRotations isn't used here.
        if (i == static_cast<int>(engine::HumanBodyBones::Hips)) {
            bone->SetPosition(root.TransformPoint(bodyPosition));
            bone->SetRotation(root.Rotation() * bodyRotation);
        } else {
            bone->SetLocalRotation(boneRotations[static_cast<std::size_t>(i)]);
        }
    }
}

} // namespace qv
