#pragma once
// Components that put meshes on screen: MeshFilter + MeshRenderer for static meshes, and
// SkinnedMeshRenderer for meshes bent by bones and blend shapes (skinned on the CPU before each
// draw). Meshes and materials are not owned.
#include "engine/Bounds.h"
#include "engine/Component.h"
#include "engine/Material.h"
#include "engine/Matrix4x4.h"
#include "engine/Mesh.h"
#include "engine/Ref.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

class Transform;

// Kept for the content that sets them; there are no shadows or probes to draw here.
enum class ShadowCastingMode { Off, On, TwoSided, ShadowsOnly };
enum class LightProbeUsage { Off, BlendProbes, UseProxyVolume, CustomProvided };
enum class ReflectionProbeUsage { Off, BlendProbes, BlendProbesAndSkybox, Simple };
// Kept for the content and the avatar kit that copy them: there is no motion-vector pass.
enum class MotionVectorGenerationMode { Camera, Object, ForceNoMotion };

class Renderer : public Component {
public:
    ~Renderer() override;

    // Sub-mesh i draws with material i; sub-meshes past the last material use the last one.
    const std::vector<Material*>& SharedMaterials() const { return materials_; }
    void SetSharedMaterials(std::vector<Material*> materials) { materials_ = std::move(materials); }
    Material* SharedMaterial() const { return materials_.empty() ? nullptr : materials_[0]; }
    void SetSharedMaterial(Material* material) { materials_ = {material}; }

    // The renderer's own copy of its first (or every) material, made from the shared one on first
    // use and drawn from then on; changing it changes this renderer only. The copies belong to the
    // renderer and go with it. Null where there is no material.
    Material* GetMaterial();
    std::vector<Material*> GetMaterials();
    // Whether slot i draws with one of this renderer's copies.
    bool HasInstance(std::size_t slot) const;

    ShadowCastingMode ShadowCasting() const { return shadowCasting_; }
    void SetShadowCasting(ShadowCastingMode mode) { shadowCasting_ = mode; }
    bool ReceiveShadows() const { return receiveShadows_; }
    void SetReceiveShadows(bool receive) { receiveShadows_ = receive; }
    LightProbeUsage LightProbes() const { return lightProbeUsage_; }
    void SetLightProbes(LightProbeUsage usage) { lightProbeUsage_ = usage; }
    ReflectionProbeUsage ReflectionProbes() const { return reflectionProbeUsage_; }
    void SetReflectionProbes(ReflectionProbeUsage usage) { reflectionProbeUsage_ = usage; }
    MotionVectorGenerationMode MotionVectors() const { return motionVectors_; }
    void SetMotionVectors(MotionVectorGenerationMode mode) { motionVectors_ = mode; }
    // Kept as state: nothing here culls by occlusion, so a moving renderer is never hidden by it.
    bool AllowOcclusionWhenDynamic() const { return allowOcclusionWhenDynamic_; }
    void SetAllowOcclusionWhenDynamic(bool allow) { allowOcclusionWhenDynamic_ = allow; }
    // Where the renderer samples probes from; null: the centre of its bounds.
    Transform* ProbeAnchor() const { return probeAnchor_ ? &probeAnchor_->GetTransform() : nullptr; }
    void SetProbeAnchor(Transform* anchor);

    // The mesh to draw now (skinned renderers skin it here) and its object-to-world matrix.
    virtual const Mesh* MeshForDrawing() = 0;
    virtual Matrix4x4 MatrixForDrawing() const;
    // World-space box of the mesh as it is drawn (may be stale for skinned meshes until drawn).
    virtual engine::Bounds WorldBounds() const = 0;

protected:
    static engine::Bounds TransformBounds(const engine::Bounds& local, const Matrix4x4& m);

private:
    Material* InstanceOf(std::size_t slot);

    std::vector<Material*> materials_;
    std::vector<std::unique_ptr<Material>> instances_;
    ShadowCastingMode shadowCasting_ = ShadowCastingMode::On;
    bool receiveShadows_ = true;
    LightProbeUsage lightProbeUsage_ = LightProbeUsage::BlendProbes;
    ReflectionProbeUsage reflectionProbeUsage_ = ReflectionProbeUsage::BlendProbes;
    MotionVectorGenerationMode motionVectors_ = MotionVectorGenerationMode::Object;
    bool allowOcclusionWhenDynamic_ = true;
    Ref<Object> probeAnchor_;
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
// each output vertex is sum_i w_i * boneMatrices[b_i] * v over its maxBonesPerVertex heaviest
// bones, their weights scaled to sum to 1. Positions, normals and tangents are written to out;
// out's other channels become the source's when out has none of the same size (clear out when the
// source's other channels changed); skinning data and shapes are not copied. With no bone matrices
// the shapes alone are applied.
void SkinMesh(const Mesh& source, const std::vector<float>& blendShapeWeights,
              const std::vector<Matrix4x4>& boneMatrices, Mesh& out, int maxBonesPerVertex = 4);

// Bones per vertex when skinning; Auto takes four.
enum class SkinQuality { Auto = 0, Bone1 = 1, Bone2 = 2, Bone4 = 4 };

class SkinnedMeshRenderer : public Renderer {
public:
    Mesh* SharedMesh() const { return mesh_; }
    void SetSharedMesh(Mesh* mesh);
    // Bone i goes with bind pose i of the mesh. Null bones (and destroyed ones) leave their
    // vertices where the mesh has them.
    std::vector<Transform*> Bones() const;
    void SetBones(const std::vector<Transform*>& bones);
    std::size_t BoneCount() const { return bones_.size(); }
    // Null when unset or destroyed.
    Transform* RootBone() const { return rootBone_ ? &rootBone_->GetTransform() : nullptr; }
    void SetRootBone(Transform* root);

    SkinQuality Quality() const { return quality_; }
    void SetQuality(SkinQuality quality) { quality_ = quality; }
    int BonesPerVertex() const { return quality_ == SkinQuality::Auto ? 4 : static_cast<int>(quality_); }
    // The box the renderer is culled by, in the root bone's space (its own without a root bone);
    // while unset, the skinned mesh's own box is used.
    const engine::Bounds& LocalBounds() const { return localBounds_; }
    void SetLocalBounds(const engine::Bounds& bounds) { localBounds_ = bounds; hasLocalBounds_ = true; }
    bool HasLocalBounds() const { return hasLocalBounds_; }
    // Kept for the content that sets it: every renderer is skinned when it is drawn.
    bool UpdateWhenOffscreen() const { return updateWhenOffscreen_; }
    void SetUpdateWhenOffscreen(bool update) { updateWhenOffscreen_ = update; }
    // Kept for the content that sets it: there is no motion-vector pass to feed.
    bool SkinnedMotionVectors() const { return skinnedMotionVectors_; }
    void SetSkinnedMotionVectors(bool on) { skinnedMotionVectors_ = on; }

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
    std::vector<Ref<Object>> bones_;
    Ref<Object> rootBone_;
    std::vector<float> weights_;
    Mesh skinned_{"Skinned"};
    // The source mesh's version the skinned copy took its other channels from.
    std::uint64_t copiedVersion_ = 0;
    const Mesh* copiedFrom_ = nullptr;
    engine::Bounds lastBounds_{};
    SkinQuality quality_ = SkinQuality::Auto;
    engine::Bounds localBounds_{};
    bool hasLocalBounds_ = false;
    bool updateWhenOffscreen_ = false;
    bool skinnedMotionVectors_ = true;
};

} // namespace engine
