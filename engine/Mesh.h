#pragma once
// Triangle mesh data on the CPU: per-vertex channels, sub-meshes of triangle indices, skinning
// (bone weights and bind poses) and blend shapes. The renderer uploads it when it changes; every
// setter bumps Version() so the upload happens again.
// Channels other than positions are optional: empty, or one entry per vertex.
#include "engine/Bounds.h"
#include "engine/Color.h"
#include "engine/Matrix4x4.h"
#include "engine/Vector2.h"
#include "engine/Vector3.h"
#include "engine/Vector4.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

namespace detail {
struct GpuObject;
}

// Up to four bones per vertex; weights are expected to sum to 1.
struct BoneWeight {
    float weight0 = 0.0f, weight1 = 0.0f, weight2 = 0.0f, weight3 = 0.0f;
    int boneIndex0 = 0, boneIndex1 = 0, boneIndex2 = 0, boneIndex3 = 0;
    bool operator==(const BoneWeight&) const = default;
};

// One frame of a blend shape: offsets added at full weight (frame weight).
struct BlendShapeFrame {
    float weight = 100.0f;
    std::vector<Vector3> deltaVertices;
    std::vector<Vector3> deltaNormals;   // may be empty
    std::vector<Vector3> deltaTangents;  // may be empty
};

struct BlendShape {
    std::string name;
    std::vector<BlendShapeFrame> frames;  // increasing weight
};

class Mesh {
public:
    Mesh();
    explicit Mesh(std::string name);
    ~Mesh();
    // Copies the data, not the GPU buffers.
    Mesh(const Mesh& other);
    Mesh& operator=(const Mesh& other);

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

    // Empties every channel, the sub-meshes, the skinning and the blend shapes.
    void Clear();

    // The vertices the mesh has, also once its CPU copy is gone.
    int VertexCount() const;
    const std::vector<Vector3>& Vertices() const { return vertices_; }
    void SetVertices(std::vector<Vector3> v);
    const std::vector<Vector3>& Normals() const { return normals_; }
    void SetNormals(std::vector<Vector3> v);
    const std::vector<Vector4>& Tangents() const { return tangents_; }
    void SetTangents(std::vector<Vector4> v);
    const std::vector<Vector2>& Uv() const { return uv_; }
    void SetUv(std::vector<Vector2> v);
    const std::vector<Vector2>& Uv2() const { return uv2_; }
    void SetUv2(std::vector<Vector2> v);
    const std::vector<Color>& Colors() const { return colors_; }
    void SetColors(std::vector<Color> v);

    // Sub-meshes: one triangle list each, indices into the vertices.
    int SubMeshCount() const { return static_cast<int>(subMeshes_.size()); }
    // Growing adds empty sub-meshes, shrinking drops the last ones.
    void SetSubMeshCount(int count);
    const std::vector<std::uint32_t>& GetTriangles(int subMesh) const;
    // Grows the sub-mesh count when needed. Indices past the vertices are refused (logged).
    bool SetTriangles(std::vector<std::uint32_t> indices, int subMesh = 0);
    // Every sub-mesh's indices, in order.
    std::vector<std::uint32_t> Triangles() const;
    // Indices of a sub-mesh, also once the CPU copy is gone.
    std::size_t IndexCount(int subMesh) const;

    // Sends the mesh to the device now. markNoLongerReadable frees the CPU copy: the channels read
    // empty from then on (counts and bounds stay) and the device draws what it got. Writing to such a
    // mesh starts a new CPU copy with only what is written.
    void UploadMeshData(bool markNoLongerReadable);
    bool IsReadable() const { return readable_; }

    const std::vector<BoneWeight>& BoneWeights() const { return boneWeights_; }
    void SetBoneWeights(std::vector<BoneWeight> w);
    // Per bone: from the mesh's space to the bone's space at binding time.
    const std::vector<Matrix4x4>& Bindposes() const { return bindposes_; }
    void SetBindposes(std::vector<Matrix4x4> m);

    int BlendShapeCount() const { return static_cast<int>(blendShapes_.size()); }
    const std::vector<BlendShape>& BlendShapes() const { return blendShapes_; }
    // -1 when no shape has the name.
    int GetBlendShapeIndex(std::string_view name) const;
    std::string GetBlendShapeName(int index) const;
    int GetBlendShapeFrameCount(int index) const;
    float GetBlendShapeFrameWeight(int shape, int frame) const;
    // Adds a frame to the named shape (a new shape when absent). Frames of a shape go in increasing
    // weight; deltas must have one entry per vertex (normals and tangents may be empty). Refused
    // (logged, false) otherwise.
    bool AddBlendShapeFrame(std::string_view name, float frameWeight, std::vector<Vector3> deltaVertices,
                            std::vector<Vector3> deltaNormals = {}, std::vector<Vector3> deltaTangents = {});
    void ClearBlendShapes();

    const engine::Bounds& GetBounds() const { return bounds_; }
    void SetBounds(const engine::Bounds& b) { bounds_ = b; }
    // The box of the vertices (zero box for none).
    void RecalculateBounds();
    // Area-weighted face normals averaged per vertex.
    void RecalculateNormals();

    // Bumped on every change of the data.
    std::uint64_t Version() const { return version_; }
    void MarkModified() { Modified(); }

    detail::GpuObject* Gpu() const { return gpu_.get(); }
    void SetGpu(std::unique_ptr<detail::GpuObject> gpu) const;

private:
    void Modified();

    std::string name_;
    std::vector<Vector3> vertices_;
    std::vector<Vector3> normals_;
    std::vector<Vector4> tangents_;
    std::vector<Vector2> uv_;
    std::vector<Vector2> uv2_;
    std::vector<Color> colors_;
    std::vector<std::vector<std::uint32_t>> subMeshes_;
    std::vector<BoneWeight> boneWeights_;
    std::vector<Matrix4x4> bindposes_;
    std::vector<BlendShape> blendShapes_;
    engine::Bounds bounds_{};
    std::uint64_t version_ = 1;
    bool readable_ = true;
    std::size_t uploadedVertexCount_ = 0;
    std::vector<std::size_t> uploadedIndexCounts_;
    mutable std::unique_ptr<detail::GpuObject> gpu_;
};

} // namespace engine
