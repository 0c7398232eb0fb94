#include "animation/BoneTransform.h"

#include "engine/Transform.h"

#include <utility>

namespace qv {

BoneTransform::BoneTransform(std::string name, engine::Transform* bone)
    : TransformBase(std::move(name)), bone(bone != nullptr ? &bone->GetObject() : nullptr),
      initialRotation(bone != nullptr ? bone->LocalRotation() : engine::Quaternion::Identity()) {}

engine::Transform* BoneTransform::GetBone() const {
    engine::Object* object = bone.Get();
    return object != nullptr ? &object->GetTransform() : nullptr;
}

void BoneTransform::SetRotation(const engine::Quaternion& rotation, float transition) {
    engine::Transform* transform = GetBone();
    if (transform == nullptr) return;
    transform->SetLocalRotation(engine::Quaternion::Lerp(previousRotation, rotation, transition));
    previousRotation = transform->LocalRotation();
}

} // namespace qv
