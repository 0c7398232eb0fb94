#pragma once
// Plays a pose of one humanoid rig (the source, whose clips it is) on the skeleton of another (the
// target): each human bone both rigs map turns, relative to its rest pose and in the space of the
// animated object, as the source's bone turns relative to the source's rest; the limbs' rests are
// first brought onto the source's rest directions, so rigs bound in different rest poses agree; the hips move as the
// source's do, scaled by the ratio of the rigs' hip heights. Bones either rig lacks, and every
// bone no human bone names, keep their rest pose.
//
// The source needs its skeleton described with parents (Avatar's skeleton list); the target's rest
// pose is its hierarchy as found when bound.
#include "engine/Avatar.h"
#include "engine/Quaternion.h"
#include "engine/Ref.h"
#include "engine/Vector3.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Transform;

class HumanoidRetargeter {
public:
    // One bone of the source's skeleton, parents before children.
    struct SourceBone {
        std::string path;  // from the animated object, as clips name it
        int parent = -1;
        Vector3 position;
        Quaternion rotation;
        Vector3 scale = Vector3::One();
    };

    // False (logged) when either rig is not a valid human one or the source's skeleton lacks its
    // hips; the retargeter then does nothing.
    bool Bind(const Avatar& source, const Avatar& target, Transform& targetRoot);
    bool IsBound() const { return bound_; }
    const std::vector<SourceBone>& SourceBones() const { return source_; }
    // The source bone a clip path names; -1 when none.
    int FindSourceBone(std::string_view path) const;

    // Poses the target from the local values of every source bone (in SourceBones' order; the
    // rest values where nothing animates them).
    void Apply(const std::vector<Vector3>& localPositions, const std::vector<Quaternion>& localRotations);
    // The target's human bones back to their rest pose.
    void Restore();
    // The target's human bones this retargeter drives.
    int DrivenBoneCount() const { return static_cast<int>(target_.size()); }

private:
    struct TargetBone {
        int human = 0;
        int source = -1;  // index into source_
        int depth = 0;
        Ref<Transform> transform;
        Quaternion restLocal;
        Vector3 restPosition;
        Quaternion restGlobal;  // in the target root's space
        // Turns the target's rest limb onto the source's rest direction (root space).
        Quaternion restAlign = Quaternion::Identity();
        bool aligned = false;
    };

    void AlignRests(Transform& targetRoot);

    bool bound_ = false;
    std::vector<SourceBone> source_;
    std::vector<Quaternion> sourceRestGlobal_;
    std::vector<Vector3> sourceRestPosition_;
    std::vector<TargetBone> target_;
    Ref<Transform> targetRoot_;
    int sourceHips_ = -1;
    float hipScale_ = 1.0f;
    Vector3 targetHipsRest_;
    std::vector<Quaternion> globalRotation_;
    std::vector<Vector3> globalPosition_, globalScale_;
};

} // namespace engine
