#pragma once
// Keeps helper joints glued to chosen vertices of the skinned mesh on the same object, each placed
// at its vertex in the current pose and turned by the vertex's normal and tangent.
#include "animation/actors/AttachJointObjects.h"

#include "engine/Component.h"
#include "engine/Matrix4x4.h"
#include "engine/Mesh.h"
#include "engine/Ref.h"
#include "engine/Renderer.h"
#include "engine/Vector3.h"

#include <memory>
#include <vector>

namespace qv {

class HelperJoints : public engine::Component {
public:
    bool EnableHelpers = false;
    std::vector<AttachJointObjects> attachJoints;

    void AppendJoints(const std::vector<AttachJointObjects>& list);

    void Start() override;
    void LateUpdate() override;

private:
    engine::Ref<engine::SkinnedMeshRenderer> meshRenderer;
    std::vector<int> vertIDs;
    std::vector<engine::Ref<engine::Transform>> joints;
    engine::Vector3 pos, sideRot, forwardRot, upRot;
    engine::Matrix4x4 matrix;
    std::unique_ptr<engine::Mesh> baked;
};

} // namespace qv
