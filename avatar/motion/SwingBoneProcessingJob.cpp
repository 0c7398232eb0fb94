/*
 * Turns one transform per slot, using its rest rotation and the rotation and position kept from
 * the last step. The buffers must be sized by InitializeBuffer and filled by the caller before
 * Execute runs. Execute works on world poses, so within one hierarchy a parent's slot must run
 * before its children's.
 */
#include "avatar/motion/SwingBoneProcessingJob.h"

#include "engine/Transform.h"

namespace qv {

void SwingBoneProcessingJob::InitializeBuffer(std::size_t n) {
    // With an unchanged count the old contents stay, so the caller must overwrite the slots, not
    // rely on zeros.
    if (n == oldSwingBoneCount && drags.size() == n) return;
    drags.assign(n, 0.0f);
    angelDrags.assign(n, 0.0f);
    restoreDrags.assign(n, 0.0f);
    velocityScales.assign(n, 0.0f);
    parentPositions.assign(n, engine::Vector3::Zero());
    initRotations.assign(n, engine::Quaternion(0, 0, 0, 0));
    lastRotations.assign(n, engine::Quaternion(0, 0, 0, 0));
    lastPositions.assign(n, engine::Vector3::Zero());
    oldSwingBoneCount = n;
}

void SwingBoneProcessingJob::Release() {
    drags = {};
    angelDrags = {};
    restoreDrags = {};
    velocityScales = {};
    parentPositions = {};
    initRotations = {};
    lastRotations = {};
    lastPositions = {};
    oldSwingBoneCount = 0;
}

bool SwingBoneProcessingJob::SameRotation(const engine::Quaternion& a, const engine::Quaternion& b) {
    // For unit quaternions this limit is about 0.16 degrees.
    return engine::Quaternion::Dot(a, b) > 0.999999f;
}

bool SwingBoneProcessingJob::SamePosition(const engine::Vector3& a, const engine::Vector3& b) {
    const engine::Vector3 d = a - b;
    return d.x * d.x + d.y * d.y + d.z * d.z < 1e-10f;
}

void SwingBoneProcessingJob::Execute(std::size_t s, engine::Transform& t) {
    using engine::Quaternion;
    // Zero drag marks a node that stands still; its history is left alone too.
    if (drags[s] == 0.0f) return;
    const Quaternion init = initRotations[s];
    const Quaternion last = lastRotations[s];
    const engine::Vector3 lastPos = lastPositions[s];
    const engine::Vector3 parentPos = parentPositions[s];

    t.SetLocalRotation(Quaternion::Slerp(t.LocalRotation(), init, restoreDrags[s]));
    if (!SameRotation(last, Quaternion::Identity())) t.SetRotation(Quaternion::Slerp(last, t.Rotation(), angelDrags[s]));
    const Quaternion rotation = t.Rotation();
    if (!SameRotation(last, rotation)) {
        const engine::Vector3 p = t.Position();
        if (!SamePosition(lastPos, engine::Vector3::Zero()) && !SamePosition(lastPos, p)) {
            const float v = velocityScales[s];
            const engine::Vector3 dir = p - parentPos;
            // A scale of 1 aims at the last position, 0 at the current one. With dir (0,-1,0),
            // last offset (0.2,-1,0) and v 0.5 the target is (0.1,-1,0).
            const engine::Vector3 target = dir + ((lastPos - parentPos) - dir) * v;
            const Quaternion q = Quaternion::FromToRotation(dir, target) * rotation;
            // Drag 0.1 leaves the node a tenth of the way from q back to its unswung rotation; q
            // itself is kept as history.
            t.SetRotation(Quaternion::Slerp(q, rotation, drags[s]));
            lastRotations[s] = q;
        } else {
            lastRotations[s] = rotation;
        }
    }
    lastPositions[s] = t.Position();
}

} // namespace qv
