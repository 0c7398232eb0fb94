/*
 * Carries poses from one humanoid skeleton to another through rotations measured against each
 * rig's rest. Bind flattens the source skeleton into a parents-first list, records its rest
 * globals, pairs its bones with target transforms and computes the corrections between the two
 * rests. Apply then walks the source list once to get global values and writes rotations to the
 * target bones, plus a position for the hips. Both lists must stay sorted by depth, since each
 * step reads a parent's finished result. Restore writes back the local values saved by Bind.
 */
#include "engine/HumanoidRetargeter.h"

#include "engine/Log.h"
#include "engine/Transform.h"
#include "engine/TransformSearch.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace engine {

// Old state is dropped first and bound_ is set only at the end, so a failed call leaves the
// retargeter unbound even if an earlier Bind succeeded.
bool HumanoidRetargeter::Bind(const Avatar& source, const Avatar& target, Transform& targetRoot) {
    bound_ = false;
    source_.clear();
    target_.clear();
    targetRoot_ = &targetRoot;
    if (!source.IsValid() || !target.IsValid()) {
        Log::Warning("Retargeting \"" + source.Name() + "\" onto \"" + target.Name() + "\": both need a human rig with hips");
        return false;
    }
    const auto& skeleton = source.Description().skeleton;
    std::unordered_map<std::string_view, std::size_t> byName;
    // emplace keeps the first entry, so of two bones with the same name the earlier one is found.
    for (std::size_t i = 0; i < skeleton.size(); ++i) byName.emplace(skeleton[i].name, i);
    // Depth by walking parents; a walk longer than the skeleton is a cycle.
    std::vector<int> parentOf(skeleton.size(), -1), depth(skeleton.size(), 0);
    for (std::size_t i = 0; i < skeleton.size(); ++i) {
        if (skeleton[i].parentName.empty()) continue;
        auto it = byName.find(skeleton[i].parentName);
        if (it == byName.end()) {
            Log::Warning("Rig \"" + source.Name() + "\": bone \"" + skeleton[i].name + "\" hangs under the unknown \"" +
                         skeleton[i].parentName + "\"");
            return false;
        }
        parentOf[i] = static_cast<int>(it->second);
    }
    // For Hips, Spine under Hips and Head under Spine the depths are 0, 1 and 2. A bone that
    // merely hangs below a loop is caught too, because its walk never reaches a root.
    for (std::size_t i = 0; i < skeleton.size(); ++i) {
        for (int p = parentOf[i]; p >= 0; p = parentOf[static_cast<std::size_t>(p)]) {
            if (++depth[i] > static_cast<int>(skeleton.size())) {
                Log::Warning("Rig \"" + source.Name() + "\": the skeleton's parents form a loop");
                return false;
            }
        }
    }
    std::vector<std::size_t> order(skeleton.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Parents come before children, which lets the loop below and Apply finish in one pass; the
    // stable sort keeps bones of equal depth in their listed order.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return depth[a] < depth[b]; });
    // Maps a place in the skeleton list to its place in source_. If Spine is listed at 0 and its
    // parent Hips at 1, order is {1, 0} and indexOf also becomes {1, 0}.
    std::vector<int> indexOf(skeleton.size(), -1);
    for (std::size_t k = 0; k < order.size(); ++k) {
        const SkeletonBone& b = skeleton[order[k]];
        SourceBone s;
        const int p = parentOf[order[k]];
        s.parent = p >= 0 ? indexOf[static_cast<std::size_t>(p)] : -1;
        // The parent's path is already built, so a chain gives "Hips", "Hips/Spine",
        // "Hips/Spine/Chest".
        s.path = s.parent >= 0 ? source_[static_cast<std::size_t>(s.parent)].path + "/" + b.name : b.name;
        s.position = b.position;
        s.rotation = Quaternion::Normalize(b.rotation);
        s.scale = b.scale;
        indexOf[order[k]] = static_cast<int>(k);
        source_.push_back(std::move(s));
    }
    auto sourceIndex = [&](const std::string& name) {
        auto it = byName.find(name);
        return it == byName.end() ? -1 : indexOf[it->second];
    };
    sourceHips_ = sourceIndex(source.BoneName(HumanBodyBones::Hips));
    if (sourceHips_ < 0) {
        Log::Warning("Rig \"" + source.Name() + "\": its skeleton has no hips bone \"" + source.BoneName(HumanBodyBones::Hips) + "\"");
        source_.clear();
        return false;
    }
    std::vector<Vector3> restPos, restScale;
    std::vector<Quaternion> restRot;
    for (const SourceBone& s : source_) {
        restPos.push_back(s.position);
        restRot.push_back(s.rotation);
        restScale.push_back(s.scale);
    }
    // The rest globals come out of the same walk the poses take.
    Apply(restPos, restRot);
    // Copied because the next Apply overwrites the working arrays. bound_ is still false here, so
    // the call above stopped before touching any target bone.
    sourceRestGlobal_ = globalRotation_;
    sourceRestPosition_ = globalPosition_;

    // Taking the root's rotation out of the rest rotations lets the animated object turn freely
    // after binding.
    const Quaternion rootInverse = Quaternion::Inverse(targetRoot.Rotation());
    for (int h = 0; h < HumanTrait::BoneCount; ++h) {
        const auto bone = static_cast<HumanBodyBones>(h);
        const std::string& sourceName = source.BoneName(bone);
        const std::string& targetName = target.BoneName(bone);
        if (sourceName.empty() || targetName.empty()) continue;
        const int s = sourceIndex(sourceName);
        Transform* t = FindDepthFirst(targetRoot, targetName);
        // A bone missing on either side is skipped without failing the bind. The root itself is
        // never driven, as it is the frame the poses are expressed in.
        if (s < 0 || !t || t == &targetRoot) continue;
        TargetBone tb;
        tb.human = h;
        tb.source = s;
        // Counts every transform between bone and root, including ones no human bone names, so a
        // driven ancestor always has a smaller depth.
        for (Transform* p = t->Parent(); p && p != &targetRoot; p = p->Parent()) ++tb.depth;
        tb.transform = t;
        tb.restLocal = t->LocalRotation();
        tb.restPosition = t->LocalPosition();
        tb.restGlobal = rootInverse * t->Rotation();
        target_.push_back(tb);
    }
    // Apply reads a parent's world rotation after setting it, and AlignRests inherits from
    // ancestors already handled; both need this order.
    std::stable_sort(target_.begin(), target_.end(), [](const TargetBone& a, const TargetBone& b) { return a.depth < b.depth; });
    AlignRests(targetRoot);
    hipScale_ = 1.0f;
    for (const TargetBone& tb : target_) {
        if (tb.human != static_cast<int>(HumanBodyBones::Hips)) continue;
        targetHipsRest_ = targetRoot.InverseTransformPoint(tb.transform->Position());
        const float sourceHeight = sourceRestPosition_[static_cast<std::size_t>(sourceHips_)].y;
        // With source hips at height 1.0 and target hips at 0.5 the scale is 0.5, so a rise of 0.2
        // moves the target by 0.1. A height near zero gives no usable ratio and leaves 1.
        if (std::fabs(sourceHeight) > 1e-5f && std::fabs(targetHipsRest_.y) > 1e-5f) hipScale_ = targetHipsRest_.y / sourceHeight;
    }
    bound_ = true;
    return true;
}

// Needs the sorted target_ and the source's rest positions. The first pass compares each limb's
// direction, from its own joint to the next one, in both rigs; the second hands the correction
// down to bones without one.
void HumanoidRetargeter::AlignRests(Transform& targetRoot) {
    // A limb whose rests point differently (a T-pose against arms hanging down) would otherwise keep
    // its own rest where the source's clip holds the source's rest.
    using B = HumanBodyBones;
    static constexpr std::pair<B, B> kLimbs[] = {
        {B::LeftUpperArm, B::LeftLowerArm}, {B::LeftLowerArm, B::LeftHand},   {B::RightUpperArm, B::RightLowerArm},
        {B::RightLowerArm, B::RightHand},   {B::LeftUpperLeg, B::LeftLowerLeg}, {B::LeftLowerLeg, B::LeftFoot},
        {B::RightUpperLeg, B::RightLowerLeg}, {B::RightLowerLeg, B::RightFoot},
    };
    auto find = [&](B bone) -> TargetBone* {
        for (TargetBone& tb : target_) {
            if (tb.human == static_cast<int>(bone)) return &tb;
        }
        return nullptr;
    };
    for (const auto& [bone, child] : kLimbs) {
        TargetBone* from = find(bone);
        TargetBone* to = find(child);
        if (!from || !to || !from->transform.Get() || !to->transform.Get()) continue;
        const Vector3 targetDir = targetRoot.InverseTransformPoint(to->transform->Position()) -
                                  targetRoot.InverseTransformPoint(from->transform->Position());
        const Vector3 sourceDir = sourceRestPosition_[static_cast<std::size_t>(to->source)] -
                                  sourceRestPosition_[static_cast<std::size_t>(from->source)];
        // Joints that coincide have no direction to compare.
        if (targetDir.SqrMagnitude() < 1e-10f || sourceDir.SqrMagnitude() < 1e-10f) continue;
        // For a target arm hanging along (0,-1,0) and a source arm along (-1,0,0) this is a
        // quarter turn about z.
        from->restAlign = Quaternion::FromToRotation(targetDir, sourceDir);
        from->aligned = true;
    }
    // Hands, feet and fingers turn with the limb they end.
    for (TargetBone& tb : target_) {
        if (tb.aligned) continue;
        for (Transform* p = tb.transform.Get() ? tb.transform->Parent() : nullptr; p && p != &targetRoot; p = p->Parent()) {
            auto it = std::find_if(target_.begin(), target_.end(), [&](const TargetBone& o) { return o.transform.Get() == p; });
            // Transforms in between that aren't driven are passed over; the nearest driven
            // ancestor decides, even when its own correction is the identity, as above the limbs.
            if (it == target_.end()) continue;
            tb.restAlign = it->restAlign;
            tb.aligned = it->aligned;
            break;
        }
    }
}

// The match is exact and case-sensitive, over the full path.
int HumanoidRetargeter::FindSourceBone(std::string_view path) const {
    for (std::size_t i = 0; i < source_.size(); ++i) {
        if (source_[i].path == path) return static_cast<int>(i);
    }
    return -1;
}

// Arrays of the wrong length are ignored and leave the pose as it was. Bind also calls this, to
// compute the rest globals.
void HumanoidRetargeter::Apply(const std::vector<Vector3>& localPositions, const std::vector<Quaternion>& localRotations) {
    const std::size_t n = source_.size();
    if (localPositions.size() != n || localRotations.size() != n) return;
    globalRotation_.resize(n);
    globalPosition_.resize(n);
    globalScale_.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const int p = source_[i].parent;
        const Quaternion local = Quaternion::Normalize(localRotations[i]);
        if (p < 0) {
            globalRotation_[i] = local;
            globalPosition_[i] = localPositions[i];
            // Poses carry no scale, so the rest scale is used throughout.
            globalScale_[i] = source_[i].scale;
            continue;
        }
        const auto q = static_cast<std::size_t>(p);
        globalRotation_[i] = globalRotation_[q] * local;
        // The parent's scale stretches the offset before its rotation turns it: a parent at height
        // 1 with scale 2 and no rotation puts a child with offset 0.5 at height 2.
        globalPosition_[i] = globalPosition_[q] + globalRotation_[q] * Vector3::Scale(globalScale_[q], localPositions[i]);
        globalScale_[i] = Vector3::Scale(globalScale_[q], source_[i].scale);
    }
    if (!bound_) return;
    Transform* root = targetRoot_.Get();
    if (!root) return;
    const Quaternion rootRotation = root->Rotation();
    for (const TargetBone& tb : target_) {
        Transform* t = tb.transform.Get();
        // A transform destroyed since Bind is skipped and the others are still posed.
        if (!t) continue;
        const auto s = static_cast<std::size_t>(tb.source);
        // The turn away from rest in the rig's own space carries over; the rest it starts from is the target's.
        const Quaternion turn = globalRotation_[s] * Quaternion::Inverse(sourceRestGlobal_[s]);
        // Read from the right: the target's rest, its limb brought onto the source's direction,
        // the source's turn, then the root's present rotation. With the source at rest, turn is
        // the identity and the limb points as the source's rest does.
        const Quaternion world = rootRotation * turn * tb.restAlign * tb.restGlobal;
        // Read afresh for each bone, since the parent may have been turned earlier in this loop.
        const Quaternion parentWorld = t->Parent() ? t->Parent()->Rotation() : Quaternion::Identity();
        t->SetLocalRotation(Quaternion::Normalize(Quaternion::Inverse(parentWorld) * world));
        if (tb.human == static_cast<int>(HumanBodyBones::Hips)) {
            // Only the hips take a position; other bones keep their own offsets, and so the
            // target's proportions.
            const Vector3 moved = globalPosition_[s] - sourceRestPosition_[s];
            t->SetPosition(root->TransformPoint(targetHipsRest_ + moved * hipScale_));
        }
    }
}

// Works on local values, so the order doesn't matter and a root moved since Bind stays where it
// is. Position is reset for the hips alone because Apply moves no other bone.
void HumanoidRetargeter::Restore() {
    for (const TargetBone& tb : target_) {
        Transform* t = tb.transform.Get();
        if (!t) continue;
        t->SetLocalRotation(tb.restLocal);
        if (tb.human == static_cast<int>(HumanBodyBones::Hips)) t->SetLocalPosition(tb.restPosition);
    }
}

} // namespace engine
