#pragma once
// One blend shape of a face mesh, driven by morph and rotation-to-morph channels.
#include "animation/IBlendShapeMesh.h"
#include "animation/TransformBase.h"

#include <memory>
#include <string>
#include <utility>

namespace qv {

class MorphTransform : public TransformBase {
public:
    MorphTransform(std::string name, std::shared_ptr<IBlendShapeMesh> mesh, int index)
        : TransformBase(std::move(name)), mesh(std::move(mesh)), index(index) {}

    IBlendShapeMesh* GetMesh() const { return mesh.get(); }
    int GetIndex() const { return index; }
    bool MeshExists() const { return mesh != nullptr && mesh->Exists(); }

private:
    std::shared_ptr<IBlendShapeMesh> mesh;
    int index;
};

} // namespace qv
