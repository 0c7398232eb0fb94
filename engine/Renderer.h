#pragma once
// Components that put meshes on screen: MeshFilter + MeshRenderer for static meshes, and
// SkinnedMeshRenderer for meshes bent by bones and blend shapes (skinned on the CPU before each
// draw). Meshes and materials are not owned.
#include "engine/Bounds.h"
#include "engine/Component.h"
#include "engine/Matrix4x4.h"
#include "engine/Mesh.h"

#include <cstdint>
#include <vector>

namespace engine {

class Material;
class Transform;

class Renderer : public Component {
public:
    // Sub-mesh i draws with material i; sub-meshes past the last material use the last one.
    const std::vector<Material*>& SharedMaterials() const { return materials_; }
    void SetSharedMaterials(std::vector<Material*> materials) { materials_ = std::move(materials); }
    Material* SharedMaterial() const { return materials_.empty() ? nullptr : materials_[0]; }
    void SetSharedMaterial(Material* material) { materials_ = {material}; }

    // The mesh to draw now (skinned renderers skin it here) and its object-to-world matrix.
    virtual const Mesh* MeshForDrawing() = 0;
    virtual Matrix4x4 MatrixForDrawing() const;
    // World-space box of the mesh as it is drawn (may be stale for skinned meshes until drawn).
    virtual engine::Bounds WorldBounds() const = 0;

protected:
    static engine::Bounds TransformBounds(const engine::Bounds& local, const Matrix4x4& m);

private:
    std::vector<Material*> materials_;
};

class MeshFilter : public Component {
public:
    Mesh* SharedMesh() const { return mesh_; }
    void SetSharedMesh(Mesh* mesh) { mesh_ = mesh; }

private:
    Mesh* mesh_ = nullptr;
};

// Draws the mesh of the MeshFilter on the same object.
class MeshRenderer : public Renderer {
public:
    const Mesh* MeshForDrawing() override;
    engine::Bounds WorldBounds() const override;
};

// Blend shapes (weights in percent, 100 = the shape's last frame at weight 100), then the bones:
// each output vertex is sum_i w_i * boneMatrices[b_i] * v. Positions, normals and tangents are
// written to out; out's other channels become the source's; skinning data and shapes are not copied.
// With no bone matrices the shapes alone are applied.
void SkinMesh(const Mesh& source, const std::vector<float>& blendShapeWeights,
              const std::vector<Matrix4x4>& boneMatrices, Mesh& out);

class SkinnedMeshRenderer : public Renderer {
public:
    Mesh* SharedMesh() const { return mesh_; }
    void SetSharedMesh(Mesh* mesh);
    // Bone i goes with bind pose i of the mesh. Null bones leave their vertices where the mesh has them.
    const std::vector<Transform*>& Bones() const { return bones_; }
    void SetBones(std::vector<Transform*> bones) { bones_ = std::move(bones); }
    Transform* RootBone() const { return rootBone_; }
    void SetRootBone(Transform* root) { rootBone_ = root; }

    // Percent; out-of-range shape indices are ignored (0 read).
    float GetBlendShapeWeight(int index) const;
    void SetBlendShapeWeight(int index, float weight);

    // The current pose in the renderer's local space (the inverse of its transform applied to the
    // skinned world positions), with the shape weights; out's previous data is replaced.
    void BakeMesh(Mesh& out) const;

    const Mesh* MeshForDrawing() override;
    engine::Bounds WorldBounds() const override;

private:
    std::vector<Matrix4x4> BoneMatrices() const;

    Mesh* mesh_ = nullptr;
    std::vector<Transform*> bones_;
    Transform* rootBone_ = nullptr;
    std::vector<float> weights_;
    Mesh skinned_{"Skinned"};
    engine::Bounds lastBounds_{};
};

} // namespace engine
