/*
 * Pins joints to mesh vertices by baking the skinned mesh every late frame and building a position
 * and rotation from each vertex's data. Start turns the attach list into two parallel arrays,
 * vertex index and joint, which LateUpdate walks together. Entries appended after Start have no
 * effect until Start runs again.
 */
#include "animation/actors/HelperJoints.h"

#include "engine/Object.h"

#include <cmath>

namespace qv {

void HelperJoints::AppendJoints(const std::vector<AttachJointObjects>& list) {
    attachJoints.insert(attachJoints.end(), list.begin(), list.end());
}

void HelperJoints::Start() {
    meshRenderer = GetObject().GetComponent<engine::SkinnedMeshRenderer>();
    if (!meshRenderer.Get()) return;
    if (attachJoints.empty()) return;
    vertIDs.clear();
    joints.clear();
    for (const AttachJointObjects& entry : attachJoints) {
        engine::Object* joint = entry.jointGO.Get();
        // Skipped before either push, so vertIDs and joints keep the same length and order.
        if (!joint) continue;
        vertIDs.push_back(entry.attachedID);
        joints.emplace_back(&joint->GetTransform());
    }
    EnableHelpers = true;
}

void HelperJoints::LateUpdate() {
    engine::SkinnedMeshRenderer* renderer = meshRenderer.Get();
    if (!EnableHelpers || !renderer) return;
    // Made once and baked into again each frame, which avoids a new mesh per frame.
    if (!baked) baked = std::make_unique<engine::Mesh>("baked");
    renderer->BakeMesh(*baked);
    const engine::Transform& frame = renderer->GetTransform();
    const auto& vertices = baked->Vertices();
    const auto& normals = baked->Normals();
    const auto& tangents = baked->Tangents();
    for (std::size_t i = 0; i < vertIDs.size(); ++i) {
        engine::Transform* joint = joints[i].Get();
        const int id = vertIDs[i];
        // A joint that is gone or an index outside the baked vertices is passed over, leaving the
        // other joints unaffected.
        if (!joint || id < 0 || static_cast<std::size_t>(id) >= vertices.size()) continue;
        const auto v = static_cast<std::size_t>(id);
        pos = frame.TransformPoint(vertices[v]);
        const engine::Vector4 t = v < tangents.size() ? tangents[v] : engine::Vector4();
        sideRot = -frame.TransformDirection(engine::Vector3(t.x, t.y, t.z));
        forwardRot = v < normals.size() ? frame.TransformDirection(normals[v]) : engine::Vector3::Zero();
        sideRot = sideRot.Normalized();
        // Takes out the part of the normal that lies along sideRot, so the axes are at right
        // angles. With sideRot (1, 0, 0), a normal of (0.6, 0.8, 0) becomes (0, 0.8, 0), then (0,
        // 1, 0).
        forwardRot = (forwardRot - sideRot * engine::Vector3::Dot(forwardRot, sideRot)).Normalized();
        upRot = engine::Vector3::Cross(forwardRot, sideRot);
        joint->SetPosition(pos);
        matrix = engine::Matrix4x4::Identity();
        matrix.SetColumn(0, {sideRot.x, sideRot.y, sideRot.z, 0});
        matrix.SetColumn(1, {upRot.x, upRot.y, upRot.z, 0});
        matrix.SetColumn(2, {forwardRot.x, forwardRot.y, forwardRot.z, 0});
        matrix.SetColumn(3, {0, 0, 0, 1});
        // Reads the quaternion from the matrix diagonal: the identity gives sqrt(4) / 2 = 1.
        const float w = std::sqrt(1.0f + matrix.m(0, 0) + matrix.m(1, 1) + matrix.m(2, 2)) / 2.0f;
        const float x = (matrix.m(2, 1) - matrix.m(1, 2)) / (4.0f * w);
        const float y = (matrix.m(0, 2) - matrix.m(2, 0)) / (4.0f * w);
        const float z = (matrix.m(1, 0) - matrix.m(0, 1)) / (4.0f * w);
        // A half turn makes w zero and the divisions above not finite; the joint then keeps its
        // former rotation but has already moved to the vertex.
        if (std::isfinite(x) && std::isfinite(y) && std::isfinite(z)) joint->SetRotation(engine::Quaternion(x, y, z, w));
    }
}

} // namespace qv
