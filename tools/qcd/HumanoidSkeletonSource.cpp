/*
 * Creates a skeleton's objects in the given scene: a root with a disabled animator, and one object
 * per joint of the look, also listed by joint name in the result. The made count goes up as a call
 * starts, the released count when a skeleton's release callback runs, so callers can compare the
 * two.
 */
#include "tools/qcd/HumanoidSkeletonSource.h"

#include "engine/Animator.h"
#include "engine/Avatar.h"
#include "engine/Object.h"
#include "engine/Quaternion.h"
#include "engine/Scene.h"
#include "engine/Transform.h"

namespace qv::tools {

HumanoidSkeletonSource::HumanoidSkeletonSource(ActorLook look) : look_(std::move(look)) {}

std::optional<IBakedSkeletonSource::Skeleton> HumanoidSkeletonSource::CreateSkeleton(engine::Scene& scene, const std::string& skeletonId) {
    ++made;
    Skeleton skeleton;
    skeleton.object = scene.CreateObject(skeletonId);
    auto* animator = skeleton.object->AddComponent<engine::Animator>();
    animator->SetAvatar(engine::Avatar::Load("Avatars/QuorvaneHumanoid"));
    animator->SetEnabled(false);
    const std::vector<HumanoidJoint> joints = HumanoidJointsFor(look_);
    std::vector<engine::Transform*> placed;
    for (const HumanoidJoint& joint : joints) {
        // A parent must come before its children in the joint list, as placed holds only joints
        // already made. A negative parent hangs the joint on the root object.
        engine::Transform* parent = joint.parent >= 0 ? placed[static_cast<std::size_t>(joint.parent)] : &skeleton.object->GetTransform();
        engine::Object* bone = scene.CreateObject(joint.name, parent);
        bone->GetTransform().SetPosition(joint.position);
        bone->GetTransform().SetRotation(engine::Quaternion::Euler(joint.euler));
        placed.push_back(&bone->GetTransform());
        skeleton.bones.emplace_back(joint.name, &bone->GetTransform());
    }
    // The callback only counts, and it holds this, so the source must outlive the skeletons it
    // made.
    skeleton.release = [this] { ++released; };
    return skeleton;
}

} // namespace qv::tools
