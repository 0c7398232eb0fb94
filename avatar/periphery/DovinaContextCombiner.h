#pragma once
// Merges an avatar's body and worn items into one skinned mesh with one renderer, bones shared
// where their bind poses agree, and the body's facial shapes carried over; the other shapes stay
// baked into the positions. Restore shows the separate renderers again. Main thread only.
#include "avatar/periphery/IDovinaCombinerContext.h"
#include "engine/Matrix4x4.h"
#include "engine/Mesh.h"
#include "engine/Ref.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace engine {
class Material;
class SkinnedMeshRenderer;
class Transform;
} // namespace engine

namespace qv {

class DovinaContextCombiner {
public:
    static constexpr const char* CombinedMeshName = "COMBINED_MESH";
    // Body shapes baked into the positions are entered from this index on.
    static constexpr int BakedShapeIndexBase = 10000;

    // Nothing is set for no context.
    explicit DovinaContextCombiner(IDovinaCombinerContext* context);
    DovinaContextCombiner(const DovinaContextCombiner&) = delete;
    DovinaContextCombiner& operator=(const DovinaContextCombiner&) = delete;
    ~DovinaContextCombiner();

    // A failure inside still puts the context back (enabled, controller, bones).
    void Execute();
    void Restore();
    // Destroys the last merged mesh.
    void Dispose();

    engine::SkinnedMeshRenderer* CombinedRenderer() const { return combinedSKMR.Get(); }
    const engine::Mesh* MergedMesh() const { return new_mesh.get(); }
    const std::vector<engine::Transform*>& MergedBones() const { return _bones; }
    const std::vector<float>& OriginalBlendShapeWeights() const { return originalBlendShapeWeights; }

private:
    void Prepare();
    void Merge();
    void AddRenderer(engine::SkinnedMeshRenderer& renderer, const engine::Mesh* bakedPositions);
    void AttachFacialBlendShapes(engine::Mesh& mesh, const engine::Mesh& bodyMesh);
    DovinaDisposableScope OpenMergeScope();

    IDovinaCombinerContext* Context() const { return _context.Get(); }

    engine::Ref<IDovinaCombinerContext> _context;
    engine::Ref<engine::SkinnedMeshRenderer> _root;
    engine::Ref<engine::SkinnedMeshRenderer> combinedSKMR;
    std::vector<engine::Ref<engine::SkinnedMeshRenderer>> _skmrs, previousSKMRs;
    std::unique_ptr<engine::Mesh> new_mesh;

    std::vector<engine::Vector3> _vertices, _normals;
    std::vector<engine::Vector2> _uvs;
    std::vector<engine::Vector4> _tangents;
    std::vector<engine::BoneWeight> _boneWeights;
    std::vector<std::vector<std::uint32_t>> _subMeshes;
    std::vector<engine::Material*> _materials;
    std::vector<engine::Transform*> _bones;
    std::vector<engine::Matrix4x4> _bindPoses;
    std::map<std::uint64_t, int> _boneIndexMap;
    std::size_t _vertexOffset = 0, _materialOffset = 0, _subMeshOffset = 0;
    std::vector<float> originalBlendShapeWeights;
};

} // namespace qv
