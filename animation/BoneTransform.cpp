/*
 * Eases a face bone towards each new rotation, starting from the one it set last.
 */
#include "animation/BoneTransform.h"

#include "engine/Transform.h"

#include <utility>

namespace qv {

BoneTransform::BoneTransform(std::string name, engine::Transform* bone)
    : TransformBase(std::move(name)), bone(bone),
      initialRotation(bone != nullptr ? bone->LocalRotation() : engine::Quaternion::Identity()) {}

// The first call starts from identity, not from the initial rotation. Later calls ignore changes
// made to the bone in between, since they start from the stored result.
void BoneTransform::SetRotation(const engine::Quaternion& rotation, float transition) {
    engine::Transform* live = bone.Get();
    if (live == nullptr) return;
    live->SetLocalRotation(engine::Quaternion::Lerp(previousRotation, rotation, transition));
    previousRotation = live->LocalRotation();
}

} // namespace qv
