#pragma once
// Named joints glued to chosen vertices of a skinned mesh while it deforms: a beard skinned to
// these joints follows the jaw and lips of the head it is attached to. Each late frame the
// target's current pose is baked and every joint moves to its vertex, turned to the vertex's
// surface frame (x against the tangent, z along the normal).
#include "engine/Component.h"
#include "engine/Matrix4x4.h"
#include "engine/Mesh.h"
#include "engine/Quaternion.h"
#include "engine/Ref.h"
#include "engine/Vector3.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {
class SkinnedMeshRenderer;
class Transform;
}

namespace qv {

class AttachMeshObject : public engine::Component {
public:
    struct JointDescriptor {
        std::string jointName;
        int attachedID = 0;
        engine::Vector3 Position;
    };

    AttachMeshObject();

    // Binds to the target and builds the joints (found below this object's root by name,
    // ignoring case, or made). Empty for no renderer or no attach points. The target's world
    // rotation becomes identity.
    std::vector<engine::Transform*> Initialize(engine::SkinnedMeshRenderer* renderer, bool editorMode = false);
    // Destroys the joint objects now and forgets them.
    void Destroy(bool editorMode = false);

    // Authoring: a name, then a position, then each vertex index appends one attach point.
    void AddJoint(const std::string& name) { recentJointName_ = name; }
    void AddPosition(const engine::Vector3& position) { recentPosition_ = position; }
    void AddVertID(int vertexId) { attachJoints.push_back({recentJointName_, vertexId, recentPosition_}); }

    std::vector<JointDescriptor> attachJoints;

    bool Enabled() const { return enable_; }
    std::vector<engine::Transform*> Joints() const;
    const engine::Matrix4x4& LastMatrix() const { return matrix_; }

    void LateUpdate() override;
    void OnDestroy() override;

    // The rotation of the surface frame of one vertex under m (the frame's matrix kept in out).
    static engine::Quaternion SurfaceFrame(const engine::Vector3& normal, const engine::Vector4& tangent,
                                           const engine::Matrix4x4& m, engine::Matrix4x4* out = nullptr);

private:
    void BuildJoints();
    // Vertices outside the mesh are bounded here; the attach points are authored against it.
    bool HasVertex(const engine::Mesh& mesh, int id) const;

    engine::Ref<engine::SkinnedMeshRenderer> meshRenderer_;
    std::vector<int> vertIDs_;
    std::vector<engine::Ref<engine::Transform>> joints_;
    engine::Vector3 sideRot_, forwardRot_, upRot_;
    engine::Matrix4x4 matrix_ = engine::Matrix4x4::Zero();
    std::unique_ptr<engine::Mesh> baked_;
    bool enable_ = false;
    std::string recentJointName_;
    engine::Vector3 recentPosition_;
};

} // namespace qv
