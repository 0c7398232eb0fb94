#pragma once
// A face bone driven by rotation channels.
#include "animation/TransformBase.h"
#include "engine/Quaternion.h"
#include "engine/Ref.h"

#include <string>

namespace qv {

class BoneTransform : public TransformBase {
public:
    // The bone's local rotation now is its initial rotation.
    BoneTransform(std::string name, engine::Transform* bone);

    // Null once the bone's object is destroyed.
    engine::Transform* GetBone() const { return bone.Get(); }
    const engine::Quaternion& GetInitialRotation() const { return initialRotation; }
    const engine::Quaternion& GetPreviousRotation() const { return previousRotation; }
    // Local rotation = normalised interpolation from the previous rotation to rotation at
    // transition (clamped to 0..1); that becomes the previous rotation.
    void SetRotation(const engine::Quaternion& rotation, float transition);

private:
    engine::Ref<engine::Transform> bone;
    engine::Quaternion initialRotation;
    engine::Quaternion previousRotation = engine::Quaternion::Identity();
};

} // namespace qv
