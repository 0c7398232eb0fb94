/*
 * Pins scene objects to vertices of a skinned mesh so that they follow its deformation. Initialize
 * finds or creates a joint for each named descriptor and poses it from the shared mesh; LateUpdate
 * then bakes the current pose and moves the joints to their vertices. attachJoints, vertIDs_ and
 * joints_ are matched by index, so a skipped descriptor keeps an empty slot.
 */
#include "characters/mesh/AttachMeshObject.h"

#include "engine/Object.h"
#include "engine/Renderer.h"
#include "engine/Scene.h"
#include "engine/Transform.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace qv {

namespace {

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    // Sizes are compared first because std::equal reads as many characters from b as a holds. The
    // casts keep negative values away from std::tolower, where they are undefined.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Searches depth first from t itself, so the first of several equal names wins.
engine::Transform* FindChildRecursive(engine::Transform& t, std::string_view name) {
    if (EqualsIgnoreCase(t.Name(), name)) return &t;
    for (engine::Transform* child : t.Children()) {
        if (engine::Transform* found = FindChildRecursive(*child, name)) return found;
    }
    return nullptr;
}

} // namespace

AttachMeshObject::AttachMeshObject() : baked_(std::make_unique<engine::Mesh>()) {}

std::vector<engine::Transform*> AttachMeshObject::Initialize(engine::SkinnedMeshRenderer* renderer, bool editorMode) {
    Destroy(editorMode);
    baked_ = std::make_unique<engine::Mesh>();
    meshRenderer_ = renderer;
    // Destroy has already cleared enable_, so LateUpdate stays idle after this return.
    if (!renderer || attachJoints.empty()) return {};
    BuildJoints();
    enable_ = true;
    return Joints();
}

void AttachMeshObject::BuildJoints() {
    engine::SkinnedMeshRenderer* renderer = meshRenderer_.Get();
    renderer->GetTransform().SetRotation(engine::Quaternion::Identity());
    const engine::Mesh* shared = renderer->SharedMesh();
    const engine::Matrix4x4 m = renderer->GetTransform().LocalToWorldMatrix();
    engine::Transform& root = *GetTransform().Root();
    // An unnamed descriptor keeps -1 and a null joint, which LateUpdate skips.
    vertIDs_.assign(attachJoints.size(), -1);
    joints_.assign(attachJoints.size(), {});
    for (std::size_t i = 0; i < attachJoints.size(); ++i) {
        const JointDescriptor& point = attachJoints[i];
        if (point.jointName.empty()) continue;
        engine::Transform* joint = FindChildRecursive(root, point.jointName);
        if (!joint) joint = &GetScene().CreateObject(point.jointName)->GetTransform();
        joint->SetPosition(point.Position);
        if (shared && HasVertex(*shared, point.attachedID)) {
            joint->SetRotation(SurfaceFrame(shared->Normals()[point.attachedID], shared->Tangents()[point.attachedID], m, &matrix_));
        }
        vertIDs_[i] = point.attachedID;
        joints_[i] = joint;
    }
}

// Normals and tangents are checked too, as a mesh can have vertices without them.
bool AttachMeshObject::HasVertex(const engine::Mesh& mesh, int id) const {
    const auto n = static_cast<std::size_t>(id);
    return id >= 0 && id < mesh.VertexCount() && n < mesh.Normals().size() && n < mesh.Tangents().size();
}

engine::Quaternion AttachMeshObject::SurfaceFrame(const engine::Vector3& normal, const engine::Vector4& tangent,
                                                  const engine::Matrix4x4& m, engine::Matrix4x4* out) {
    engine::Vector3 side = m.MultiplyVector(engine::Vector3(tangent.x, tangent.y, tangent.z)).Normalized();
    engine::Vector3 forward = m.MultiplyVector(normal);
    // Removes the part of the normal that lies along side. With m as identity, side (1,0,0) and
    // normal (0.6,0,0.8), the dot is 0.6 and forward becomes (0,0,0.8), normalised to (0,0,1).
    forward = (forward - side * engine::Vector3::Dot(forward, side)).Normalized();
    const engine::Vector3 up = engine::Vector3::Cross(side, forward);
    // Negating side keeps this a proper rotation: up is side x forward, so side, up, forward would
    // be a mirrored set with determinant -1.
    const engine::Matrix4x4 frame = engine::Matrix4x4::FromColumns({-side.x, -side.y, -side.z, 0}, {up.x, up.y, up.z, 0},
                                                                   {forward.x, forward.y, forward.z, 0}, {0, 0, 0, 1});
    if (out) *out = frame;
    return frame.Rotation();
}

std::vector<engine::Transform*> AttachMeshObject::Joints() const {
    std::vector<engine::Transform*> out;
    out.reserve(joints_.size());
    for (const auto& joint : joints_) out.push_back(joint.Get());
    return out;
}

void AttachMeshObject::LateUpdate() {
    engine::SkinnedMeshRenderer* renderer = meshRenderer_.Get();
    if (!enable_ || !renderer || joints_.empty()) return;
    renderer->BakeMesh(*baked_);
    const engine::Matrix4x4 m = renderer->GetTransform().LocalToWorldMatrix();
    const auto& vertices = baked_->Vertices();
    for (std::size_t i = 0; i < joints_.size(); ++i) {
        engine::Transform* joint = joints_[i].Get();
        if (!joint || !HasVertex(*baked_, vertIDs_[i])) continue;
        const auto v = static_cast<std::size_t>(vertIDs_[i]);
        joint->SetPosition(m.MultiplyPoint3x4(vertices[v]));
        joint->SetRotation(SurfaceFrame(baked_->Normals()[v], baked_->Tangents()[v], m, &matrix_));
    }
    // matrix_ holds the frame of the last joint updated, so these axes describe that joint alone.
    // Column 0 stores the negated side, hence the minus.
    const engine::Vector4 side = matrix_.GetColumn(0), up = matrix_.GetColumn(1), forward = matrix_.GetColumn(2);
    sideRot_ = -engine::Vector3(side.x, side.y, side.z);
    upRot_ = engine::Vector3(up.x, up.y, up.z);
    forwardRot_ = engine::Vector3(forward.x, forward.y, forward.z);
}

// Destroys found joints as well as created ones, and does so immediately whatever the flag says.
void AttachMeshObject::Destroy(bool) {
    for (const auto& ref : joints_) {
        if (engine::Transform* joint = ref.Get()) GetScene().DestroyImmediate(&joint->GetObject());
    }
    baked_ = std::make_unique<engine::Mesh>();
    vertIDs_.clear();
    joints_.clear();
    enable_ = false;
}

// Drops the references only; unlike Destroy, it leaves the joint objects alone.
void AttachMeshObject::OnDestroy() {
    vertIDs_.clear();
    joints_.clear();
    enable_ = false;
}

} // namespace qv
