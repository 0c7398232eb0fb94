/*
 * Keeps a mesh's channels, index lists and blend shapes in CPU vectors and tracks when they
 * change. The channel setters replace a whole vector and end in Modified(), which bumps the
 * version and, if the CPU copy had been freed, makes the mesh readable again. UploadMeshData()
 * hands the mesh to the device and can then free that copy, leaving saved counts for VertexCount()
 * and IndexCount() to answer from. Vertices must go in before triangles and blend shape frames,
 * since both are checked against the current vertex count.
 */
#include "engine/Mesh.h"

#include "engine/Log.h"
#include "engine/RenderBackend.h"

#include <cmath>

namespace engine {

namespace {
// GetTriangles() returns a reference, so a bad index needs an empty list that outlives the call.
const std::vector<std::uint32_t> kNoTriangles;
}

Mesh::Mesh() = default;
Mesh::Mesh(std::string name) : name_(std::move(name)) {}
// Defined here rather than in the header, where GpuObject is only forward-declared: destroying the
// unique_ptr needs the complete type.
Mesh::~Mesh() = default;

// The members left out keep their defaults, so the copy starts at version 1, readable and with no
// GPU object.
Mesh::Mesh(const Mesh& o)
    : name_(o.name_), vertices_(o.vertices_), normals_(o.normals_), tangents_(o.tangents_), uv_(o.uv_), uv2_(o.uv2_),
      colors_(o.colors_), subMeshes_(o.subMeshes_), boneWeights_(o.boneWeights_), bindposes_(o.bindposes_),
      blendShapes_(o.blendShapes_), bounds_(o.bounds_) {}

Mesh& Mesh::operator=(const Mesh& o) {
    if (this == &o) return *this;
    name_ = o.name_;
    vertices_ = o.vertices_;
    normals_ = o.normals_;
    tangents_ = o.tangents_;
    uv_ = o.uv_;
    uv2_ = o.uv2_;
    colors_ = o.colors_;
    subMeshes_ = o.subMeshes_;
    boneWeights_ = o.boneWeights_;
    bindposes_ = o.bindposes_;
    blendShapes_ = o.blendShapes_;
    bounds_ = o.bounds_;
    // The version moves on from this mesh's own number instead of taking the other's, so a reader
    // comparing versions sees a change. gpu_ stays as it was.
    Modified();
    return *this;
}

// Const because gpu_ is mutable: attaching a GPU object does not count as a change of the mesh and
// leaves the version alone.
void Mesh::SetGpu(std::unique_ptr<detail::GpuObject> gpu) const { gpu_ = std::move(gpu); }

// Runs after each data change. On a mesh whose CPU copy was freed, the first write ends that
// state: the saved counts are dropped and the counts come from the vectors again, where unwritten
// channels are empty.
void Mesh::Modified() {
    if (!readable_) {
        readable_ = true;
        uploadedVertexCount_ = 0;
        uploadedIndexCounts_.clear();
    }
    ++version_;
}

int Mesh::VertexCount() const {
    return readable_ ? static_cast<int>(vertices_.size()) : static_cast<int>(uploadedVertexCount_);
}

std::size_t Mesh::IndexCount(int subMesh) const {
    if (subMesh < 0 || subMesh >= SubMeshCount()) return 0;
    const auto s = static_cast<std::size_t>(subMesh);
    // The saved counts line up with subMeshes_ while the mesh is unreadable, because resizing the
    // list goes through Modified(), which makes it readable.
    return readable_ ? subMeshes_[s].size() : uploadedIndexCounts_[s];
}

void Mesh::UploadMeshData(bool markNoLongerReadable) {
    // The upload has to come before the vectors are released below. It also runs for a mesh
    // already freed, but the next line then returns, so the saved counts are not overwritten with
    // zeros.
    detail::Device().UploadMesh(*this);
    if (!markNoLongerReadable || !readable_) return;
    uploadedVertexCount_ = vertices_.size();
    uploadedIndexCounts_.clear();
    for (auto& s : subMeshes_) {
        uploadedIndexCounts_.push_back(s.size());
        // Swapping with a temporary gives the memory back, which clear() alone need not do. The
        // emptied list stays in subMeshes_, so SubMeshCount() is unchanged.
        std::vector<std::uint32_t>().swap(s);
    }
    std::vector<Vector3>().swap(vertices_);
    std::vector<Vector3>().swap(normals_);
    std::vector<Vector4>().swap(tangents_);
    std::vector<Vector2>().swap(uv_);
    std::vector<Vector2>().swap(uv2_);
    std::vector<Color>().swap(colors_);
    std::vector<BoneWeight>().swap(boneWeights_);
    std::vector<Matrix4x4>().swap(bindposes_);
    std::vector<BlendShape>().swap(blendShapes_);
    // Set directly, without Modified(), which would turn the flag back on and bump the version.
    readable_ = false;
}

void Mesh::Clear() {
    vertices_.clear();
    normals_.clear();
    tangents_.clear();
    uv_.clear();
    uv2_.clear();
    colors_.clear();
    subMeshes_.clear();
    boneWeights_.clear();
    bindposes_.clear();
    blendShapes_.clear();
    bounds_ = {};
    Modified();
}

void Mesh::SetVertices(std::vector<Vector3> v) { vertices_ = std::move(v); Modified(); }
void Mesh::SetNormals(std::vector<Vector3> v) { normals_ = std::move(v); Modified(); }
void Mesh::SetTangents(std::vector<Vector4> v) { tangents_ = std::move(v); Modified(); }
void Mesh::SetUv(std::vector<Vector2> v) { uv_ = std::move(v); Modified(); }
void Mesh::SetUv2(std::vector<Vector2> v) { uv2_ = std::move(v); Modified(); }
void Mesh::SetColors(std::vector<Color> v) { colors_ = std::move(v); Modified(); }
void Mesh::SetBoneWeights(std::vector<BoneWeight> w) { boneWeights_ = std::move(w); Modified(); }
void Mesh::SetBindposes(std::vector<Matrix4x4> m) { bindposes_ = std::move(m); Modified(); }

void Mesh::SetSubMeshCount(int count) {
    // A negative count is treated as 0.
    subMeshes_.resize(static_cast<std::size_t>(std::max(count, 0)));
    Modified();
}

const std::vector<std::uint32_t>& Mesh::GetTriangles(int subMesh) const {
    if (subMesh < 0 || subMesh >= SubMeshCount()) return kNoTriangles;
    return subMeshes_[static_cast<std::size_t>(subMesh)];
}

bool Mesh::SetTriangles(std::vector<std::uint32_t> indices, int subMesh) {
    if (subMesh < 0) return false;
    for (std::uint32_t i : indices) {
        // The whole list is checked before anything is stored, so a refused call changes nothing.
        // With 4 vertices, index 3 passes and 4 is refused; with none, only an empty list is
        // accepted.
        if (i >= vertices_.size()) {
            Log::Error("Mesh '" + name_ + "': triangle index " + std::to_string(i) + " is past the " +
                       std::to_string(vertices_.size()) + " vertices");
            return false;
        }
    }
    // Setting sub-mesh 2 on a mesh that has one resizes to 3 and leaves sub-mesh 1 empty.
    if (subMesh >= SubMeshCount()) subMeshes_.resize(static_cast<std::size_t>(subMesh) + 1);
    subMeshes_[static_cast<std::size_t>(subMesh)] = std::move(indices);
    Modified();
    return true;
}

std::vector<std::uint32_t> Mesh::Triangles() const {
    std::vector<std::uint32_t> all;
    for (const auto& s : subMeshes_) all.insert(all.end(), s.begin(), s.end());
    return all;
}

int Mesh::GetBlendShapeIndex(std::string_view name) const {
    for (std::size_t i = 0; i < blendShapes_.size(); ++i) {
        if (blendShapes_[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

std::string Mesh::GetBlendShapeName(int index) const {
    if (index < 0 || index >= BlendShapeCount()) return {};
    return blendShapes_[static_cast<std::size_t>(index)].name;
}

int Mesh::GetBlendShapeFrameCount(int index) const {
    if (index < 0 || index >= BlendShapeCount()) return 0;
    return static_cast<int>(blendShapes_[static_cast<std::size_t>(index)].frames.size());
}

float Mesh::GetBlendShapeFrameWeight(int shape, int frame) const {
    // A bad shape index is caught here too, since its frame count is 0 and no frame is below that.
    if (frame < 0 || frame >= GetBlendShapeFrameCount(shape)) return 0.0f;
    return blendShapes_[static_cast<std::size_t>(shape)].frames[static_cast<std::size_t>(frame)].weight;
}

bool Mesh::AddBlendShapeFrame(std::string_view name, float frameWeight, std::vector<Vector3> deltaVertices,
                              std::vector<Vector3> deltaNormals, std::vector<Vector3> deltaTangents) {
    auto sized = [this](const std::vector<Vector3>& d, bool optional) {
        return d.size() == vertices_.size() || (optional && d.empty());
    };
    // Checked before the shape is looked up, so a refused call leaves no empty shape behind.
    if (!sized(deltaVertices, false) || !sized(deltaNormals, true) || !sized(deltaTangents, true)) {
        Log::Error("Mesh '" + name_ + "': blend shape '" + std::string(name) + "' needs one delta per vertex");
        return false;
    }
    int index = GetBlendShapeIndex(name);
    if (index < 0) {
        blendShapes_.push_back({std::string(name), {}});
        index = BlendShapeCount() - 1;
    }
    auto& frames = blendShapes_[static_cast<std::size_t>(index)].frames;
    // Equal weights are refused as well: after a frame at 50, 100 is accepted but another 50 is
    // not. A shape just added above has no frames, so its first frame passes with any weight.
    if (!frames.empty() && frameWeight <= frames.back().weight) {
        Log::Error("Mesh '" + name_ + "': frames of blend shape '" + std::string(name) + "' must increase in weight");
        return false;
    }
    frames.push_back({frameWeight, std::move(deltaVertices), std::move(deltaNormals), std::move(deltaTangents)});
    Modified();
    return true;
}

void Mesh::ClearBlendShapes() {
    blendShapes_.clear();
    Modified();
}

void Mesh::RecalculateBounds() {
    if (!readable_) return;  // the vertices are gone; the bounds they gave stay
    if (vertices_.empty()) {
        bounds_ = {};
        return;
    }
    // Starting from the first vertex instead of zero keeps the origin out of the box when the mesh
    // lies away from it.
    Vector3 lo = vertices_[0], hi = vertices_[0];
    for (const Vector3& v : vertices_) {
        lo = Vector3::Min(lo, v);
        hi = Vector3::Max(hi, v);
    }
    bounds_ = Bounds::FromMinMax(lo, hi);
}

void Mesh::RecalculateNormals() {
    std::vector<Vector3> n(vertices_.size(), Vector3::Zero());
    for (const auto& s : subMeshes_) {
        // One or two indices left over at the end of a list are ignored.
        for (std::size_t i = 0; i + 2 < s.size(); i += 3) {
            const Vector3 &a = vertices_[s[i]], &b = vertices_[s[i + 1]], &c = vertices_[s[i + 2]];
            // Clockwise triangles face the viewer in this left-handed space.
            Vector3 face = Vector3::Cross(b - a, c - a);
            // The cross product is left unnormalized because its length is twice the triangle's
            // area, which gives larger faces more say. For a (0,0,0), b (0,1,0), c (1,0,0) it is
            // (0,0,-1), toward a viewer looking along +z.
            n[s[i]] += face;
            n[s[i + 1]] += face;
            n[s[i + 2]] += face;
        }
    }
    for (Vector3& v : n) v = v.Normalized();
    normals_ = std::move(n);
    Modified();
}

} // namespace engine
