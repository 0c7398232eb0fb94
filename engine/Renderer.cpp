/*
 * Supplies the draw loop with a mesh, a matrix and a world box for each renderer, and skins
 * deformable meshes on the CPU. MeshForDrawing gathers bone matrices, SkinMesh applies blend
 * shapes and then bones into the cached skinned_ mesh, and the box of that result is kept for
 * WorldBounds. Skinned vertices are in the renderer's local space, so MatrixForDrawing still has
 * to be applied to them. Materials are shared pointers until a caller asks for its own copy, which
 * then takes over the slot.
 */
#include "engine/Renderer.h"

#include "engine/Object.h"
#include "engine/Transform.h"

#include <algorithm>
#include <cmath>

namespace engine {

Renderer::~Renderer() = default;

Matrix4x4 Renderer::MatrixForDrawing() const { return GetTransform().LocalToWorldMatrix(); }

// Compares addresses, so a slot counts as an instance only while it points at a copy held in
// instances_; putting a shared material back in the slot makes this false again.
bool Renderer::HasInstance(std::size_t slot) const {
    if (slot >= materials_.size() || !materials_[slot]) return false;
    for (const auto& m : instances_) {
        if (m.get() == materials_[slot]) return true;
    }
    return false;
}

// Copies on first request and returns the same copy afterwards. The slot itself is redirected, so
// SharedMaterials() shows the copy from then on. Two slots with one shared material get two
// separate copies, since each slot is tested by its own pointer.
Material* Renderer::InstanceOf(std::size_t slot) {
    if (slot >= materials_.size() || !materials_[slot]) return nullptr;
    if (HasInstance(slot)) return materials_[slot];
    auto copy = std::make_unique<Material>(*materials_[slot]);
    copy->SetName(materials_[slot]->Name() + " (Instance)");
    // Take the raw pointer before the move below empties copy. It stays valid when instances_
    // grows, because only the unique_ptrs are relocated, not the materials.
    materials_[slot] = copy.get();
    instances_.push_back(std::move(copy));
    return materials_[slot];
}

Material* Renderer::GetMaterial() { return InstanceOf(0); }

std::vector<Material*> Renderer::GetMaterials() {
    std::vector<Material*> out;
    // Empty slots add a null, so that index i of the result remains material slot i.
    for (std::size_t i = 0; i < materials_.size(); ++i) out.push_back(InstanceOf(i));
    return out;
}

void Renderer::SetProbeAnchor(Transform* anchor) { probeAnchor_ = anchor ? &anchor->GetObject() : nullptr; }

// Gives the axis-aligned box around the transformed box without visiting its eight corners.
// Absolute matrix entries add up the furthest reach along each world axis: a quarter turn about z
// makes extents (2, 1, 0) into (1, 2, 0), where signed entries could cancel or turn negative.
Bounds Renderer::TransformBounds(const Bounds& local, const Matrix4x4& m) {
    Vector3 c = m.MultiplyPoint3x4(local.center);
    const Vector3& e = local.extents;
    Vector3 ext{std::fabs(m.m(0, 0)) * e.x + std::fabs(m.m(0, 1)) * e.y + std::fabs(m.m(0, 2)) * e.z,
                std::fabs(m.m(1, 0)) * e.x + std::fabs(m.m(1, 1)) * e.y + std::fabs(m.m(1, 2)) * e.z,
                std::fabs(m.m(2, 0)) * e.x + std::fabs(m.m(2, 1)) * e.y + std::fabs(m.m(2, 2)) * e.z};
    return {c, ext};
}

const Mesh* MeshRenderer::MeshForDrawing() {
    auto* filter = GetComponent<MeshFilter>();
    return filter ? filter->SharedMesh() : nullptr;
}

Bounds MeshRenderer::WorldBounds() const {
    auto* filter = GetComponent<MeshFilter>();
    // Without a mesh the box shrinks to a point at the object's position.
    if (!filter || !filter->SharedMesh()) return {GetTransform().Position(), Vector3::Zero()};
    return TransformBounds(filter->SharedMesh()->GetBounds(), MatrixForDrawing());
}

namespace {

// Weight of each frame of a shape at a shape weight: between frames the two around it mix; below
// the first frame that frame scales from zero.
void ApplyShape(const BlendShape& shape, float weight, std::vector<Vector3>& pos, std::vector<Vector3>& nrm,
                std::vector<Vector4>& tan) {
    const auto& frames = shape.frames;
    if (frames.empty() || weight == 0.0f) return;
    // Adds one frame's deltas scaled by k. The double bound in each loop lets a frame omit normals
    // or tangents, or hold fewer deltas than there are vertices. Tangent w is left alone.
    auto add = [&](const BlendShapeFrame& f, float k) {
        if (k == 0.0f) return;
        for (std::size_t i = 0; i < pos.size() && i < f.deltaVertices.size(); ++i) pos[i] += f.deltaVertices[i] * k;
        for (std::size_t i = 0; i < nrm.size() && i < f.deltaNormals.size(); ++i) nrm[i] += f.deltaNormals[i] * k;
        for (std::size_t i = 0; i < tan.size() && i < f.deltaTangents.size(); ++i) {
            tan[i].x += f.deltaTangents[i].x * k;
            tan[i].y += f.deltaTangents[i].y * k;
            tan[i].z += f.deltaTangents[i].z * k;
        }
    };
    // With a first frame at 100, a weight of 25 adds a quarter of its deltas. A frame weight of
    // zero adds nothing rather than dividing by zero.
    if (frames.size() == 1 || weight <= frames[0].weight) {
        add(frames[0], frames[0].weight != 0.0f ? weight / frames[0].weight : 0.0f);
        return;
    }
    // Finds the frame pair around the weight. With frames at 30, 60 and 100, a weight of 80 stops
    // at hi = 2, so t = (80 - 60) / 40 = 0.5 and both frames add half. Past the last frame hi
    // stays on it and t exceeds 1, which extends the last segment linearly.
    std::size_t hi = 1;
    while (hi + 1 < frames.size() && weight > frames[hi].weight) ++hi;
    const BlendShapeFrame &a = frames[hi - 1], &b = frames[hi];
    float t = (weight - a.weight) / (b.weight - a.weight);
    add(a, 1.0f - t);
    add(b, t);
}

} // namespace

void SkinMesh(const Mesh& source, const std::vector<float>& weights, const std::vector<Matrix4x4>& bones, Mesh& out,
              int maxBonesPerVertex) {
    // Works on copies of the source channels, since the source mesh is shared and must keep its
    // rest shape. Shapes go first because bone matrices expect vertices in the mesh's bind space.
    const int perVertex = std::clamp(maxBonesPerVertex, 1, 4);
    std::vector<Vector3> pos = source.Vertices();
    std::vector<Vector3> nrm = source.Normals();
    std::vector<Vector4> tan = source.Tangents();
    const auto& shapes = source.BlendShapes();
    for (std::size_t s = 0; s < shapes.size() && s < weights.size(); ++s) ApplyShape(shapes[s], weights[s], pos, nrm, tan);

    const auto& bw = source.BoneWeights();
    // Bones apply only when there is one weight entry per vertex; otherwise the mesh gets its
    // shapes alone.
    if (!bones.empty() && bw.size() == pos.size()) {
        const int boneCount = static_cast<int>(bones.size());
        for (std::size_t v = 0; v < pos.size(); ++v) {
            const BoneWeight& w = bw[v];
            int idx[4] = {w.boneIndex0, w.boneIndex1, w.boneIndex2, w.boneIndex3};
            float wt[4] = {w.weight0, w.weight1, w.weight2, w.weight3};
            // Sorts weights and indices together, heaviest first. For two bones, weights 0.5, 0.3,
            // 0.15, 0.05 keep 0.5 and 0.3; the total is 0.8, and dividing the blended matrix by it
            // yields 0.625 and 0.375.
            if (perVertex < 4) {
                // Keep the heaviest bones only, scaled back to a total of 1 below.
                for (int a = 0; a < 4; ++a) {
                    for (int b = a + 1; b < 4; ++b) {
                        if (wt[b] > wt[a]) std::swap(wt[a], wt[b]), std::swap(idx[a], idx[b]);
                    }
                }
                for (int k = perVertex; k < 4; ++k) wt[k] = 0.0f;
            }
            Matrix4x4 m = Matrix4x4::Zero();
            float total = 0.0f;
            for (int k = 0; k < 4; ++k) {
                // The index test guards the lookup in bones, as the mesh may name more bones than
                // the renderer was given.
                if (wt[k] == 0.0f || idx[k] < 0 || idx[k] >= boneCount) continue;
                const Matrix4x4& b = bones[static_cast<std::size_t>(idx[k])];
                for (int e = 0; e < 16; ++e) m.m[static_cast<std::size_t>(e)] += b.m[static_cast<std::size_t>(e)] * wt[k];
                total += wt[k];
            }
            if (total == 0.0f) continue;  // unweighted vertices stay put
            if (perVertex < 4 && total != 1.0f) {
                for (float& e : m.m.v) e /= total;
            }
            pos[v] = m.MultiplyPoint3x4(pos[v]);
            if (v < nrm.size()) nrm[v] = m.MultiplyVector(nrm[v]).Normalized();
            if (v < tan.size()) {
                // Only xyz is a direction to be turned; w is carried over unchanged.
                Vector3 t = m.MultiplyVector(Vector3(tan[v].x, tan[v].y, tan[v].z)).Normalized();
                tan[v] = {t.x, t.y, t.z, tan[v].w};
            }
        }
    } else if (!shapes.empty()) {
        // Shape deltas alter the length of normals, and without bones nothing else restores it.
        for (Vector3& n : nrm) n = n.Normalized();
    }

    // Channels that skinning doesn't change are copied only when the counts differ, which spares
    // that work on each draw. Equal counts can't reveal edited contents, so callers clear out to
    // force the copy.
    if (out.Uv().size() != source.Uv().size() || out.SubMeshCount() != source.SubMeshCount() ||
        out.VertexCount() != source.VertexCount()) {
        out.Clear();
        out.SetVertices(pos);
        out.SetUv(source.Uv());
        out.SetUv2(source.Uv2());
        out.SetColors(source.Colors());
        out.SetSubMeshCount(source.SubMeshCount());
        for (int s = 0; s < source.SubMeshCount(); ++s) out.SetTriangles(source.GetTriangles(s), s);
    }
    out.SetVertices(std::move(pos));
    out.SetNormals(std::move(nrm));
    out.SetTangents(std::move(tan));
    out.RecalculateBounds();
}

void SkinnedMeshRenderer::SetSharedMesh(Mesh* mesh) {
    // Dropping the skinned copy makes WorldBounds use the new mesh's own box until the next draw.
    // Blend shape weights are kept.
    mesh_ = mesh;
    skinned_.Clear();
    copiedFrom_ = nullptr;
}

std::vector<Transform*> SkinnedMeshRenderer::Bones() const {
    std::vector<Transform*> out;
    out.reserve(bones_.size());
    for (const auto& b : bones_) out.push_back(b ? &b->GetTransform() : nullptr);
    return out;
}

void SkinnedMeshRenderer::SetBones(const std::vector<Transform*>& bones) {
    bones_.clear();
    for (Transform* t : bones) bones_.emplace_back(t ? &t->GetObject() : nullptr);
}

void SkinnedMeshRenderer::SetRootBone(Transform* root) { rootBone_ = root ? &root->GetObject() : nullptr; }

float SkinnedMeshRenderer::GetBlendShapeWeight(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= weights_.size()) return 0.0f;
    return weights_[static_cast<std::size_t>(index)];
}

void SkinnedMeshRenderer::SetBlendShapeWeight(int index, float weight) {
    if (index < 0 || (mesh_ && index >= mesh_->BlendShapeCount())) return;
    // Grows the list on demand, with zeros for the shapes skipped: setting index 5 on an empty
    // list leaves six entries. Without a mesh there is no upper limit to check against.
    if (static_cast<std::size_t>(index) >= weights_.size()) weights_.resize(static_cast<std::size_t>(index) + 1, 0.0f);
    weights_[static_cast<std::size_t>(index)] = weight;
}

std::vector<Matrix4x4> SkinnedMeshRenderer::BoneMatrices() const {
    std::vector<Matrix4x4> m;
    if (!mesh_ || bones_.empty()) return m;
    const Matrix4x4 toLocal = GetTransform().WorldToLocalMatrix();
    const auto& bind = mesh_->Bindposes();
    m.reserve(bones_.size());
    for (std::size_t i = 0; i < bones_.size(); ++i) {
        Object* bone = bones_[i].Get();
        if (!bone) {
            m.push_back(Matrix4x4::Identity());
            continue;
        }
        Matrix4x4 b = i < bind.size() ? bind[i] : Matrix4x4::Identity();
        // Read right to left: the bind pose takes a vertex from mesh to bone space, the bone takes
        // it to world space, and toLocal brings it into the renderer's space. Drawing then applies
        // the renderer's matrix, which cancels toLocal.
        m.push_back(toLocal * bone->GetTransform().LocalToWorldMatrix() * b);
    }
    return m;
}

void SkinnedMeshRenderer::BakeMesh(Mesh& out) const {
    out.Clear();
    if (!mesh_) return;
    SkinMesh(*mesh_, weights_, BoneMatrices(), out, BonesPerVertex());
    out.SetName(mesh_->Name());
}

const Mesh* SkinnedMeshRenderer::MeshForDrawing() {
    if (!mesh_) return nullptr;
    // UVs, colours or triangles changed in place keep their counts: copy them again.
    if (copiedFrom_ != mesh_ || copiedVersion_ != mesh_->Version()) skinned_.Clear();
    // Runs on every call, so bone and weight changes show up without any dirty flag. The returned
    // mesh is the renderer's own and is overwritten by the next call.
    SkinMesh(*mesh_, weights_, BoneMatrices(), skinned_, BonesPerVertex());
    copiedFrom_ = mesh_;
    copiedVersion_ = mesh_->Version();
    lastBounds_ = TransformBounds(skinned_.GetBounds(), MatrixForDrawing());
    return &skinned_;
}

Bounds SkinnedMeshRenderer::WorldBounds() const {
    if (hasLocalBounds_) {
        const Transform* root = RootBone();
        return TransformBounds(localBounds_, root ? root->LocalToWorldMatrix() : MatrixForDrawing());
    }
    // Before the first draw there is no skinned box yet, so the rest shape's box stands in.
    if (skinned_.VertexCount() == 0 && mesh_) return TransformBounds(mesh_->GetBounds(), MatrixForDrawing());
    return lastBounds_;
}

} // namespace engine
