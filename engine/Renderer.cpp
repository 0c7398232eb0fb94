#include "engine/Renderer.h"

#include "engine/Object.h"
#include "engine/Transform.h"

#include <cmath>

namespace engine {

Matrix4x4 Renderer::MatrixForDrawing() const { return GetTransform().LocalToWorldMatrix(); }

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
    if (frames.size() == 1 || weight <= frames[0].weight) {
        add(frames[0], frames[0].weight != 0.0f ? weight / frames[0].weight : 0.0f);
        return;
    }
    std::size_t hi = 1;
    while (hi + 1 < frames.size() && weight > frames[hi].weight) ++hi;
    const BlendShapeFrame &a = frames[hi - 1], &b = frames[hi];
    float t = (weight - a.weight) / (b.weight - a.weight);
    add(a, 1.0f - t);
    add(b, t);
}

} // namespace

void SkinMesh(const Mesh& source, const std::vector<float>& weights, const std::vector<Matrix4x4>& bones, Mesh& out) {
    std::vector<Vector3> pos = source.Vertices();
    std::vector<Vector3> nrm = source.Normals();
    std::vector<Vector4> tan = source.Tangents();
    const auto& shapes = source.BlendShapes();
    for (std::size_t s = 0; s < shapes.size() && s < weights.size(); ++s) ApplyShape(shapes[s], weights[s], pos, nrm, tan);

    const auto& bw = source.BoneWeights();
    if (!bones.empty() && bw.size() == pos.size()) {
        const int boneCount = static_cast<int>(bones.size());
        for (std::size_t v = 0; v < pos.size(); ++v) {
            const BoneWeight& w = bw[v];
            const int idx[4] = {w.boneIndex0, w.boneIndex1, w.boneIndex2, w.boneIndex3};
            const float wt[4] = {w.weight0, w.weight1, w.weight2, w.weight3};
            Matrix4x4 m = Matrix4x4::Zero();
            float total = 0.0f;
            for (int k = 0; k < 4; ++k) {
                if (wt[k] == 0.0f || idx[k] < 0 || idx[k] >= boneCount) continue;
                const Matrix4x4& b = bones[static_cast<std::size_t>(idx[k])];
                for (int e = 0; e < 16; ++e) m.m[static_cast<std::size_t>(e)] += b.m[static_cast<std::size_t>(e)] * wt[k];
                total += wt[k];
            }
            if (total == 0.0f) continue;  // unweighted vertices stay put
            pos[v] = m.MultiplyPoint3x4(pos[v]);
            if (v < nrm.size()) nrm[v] = m.MultiplyVector(nrm[v]).Normalized();
            if (v < tan.size()) {
                Vector3 t = m.MultiplyVector(Vector3(tan[v].x, tan[v].y, tan[v].z)).Normalized();
                tan[v] = {t.x, t.y, t.z, tan[v].w};
            }
        }
    } else if (!shapes.empty()) {
        for (Vector3& n : nrm) n = n.Normalized();
    }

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
    mesh_ = mesh;
    skinned_.Clear();
}

float SkinnedMeshRenderer::GetBlendShapeWeight(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= weights_.size()) return 0.0f;
    return weights_[static_cast<std::size_t>(index)];
}

void SkinnedMeshRenderer::SetBlendShapeWeight(int index, float weight) {
    if (index < 0 || (mesh_ && index >= mesh_->BlendShapeCount())) return;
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
        if (!bones_[i]) {
            m.push_back(Matrix4x4::Identity());
            continue;
        }
        Matrix4x4 b = i < bind.size() ? bind[i] : Matrix4x4::Identity();
        m.push_back(toLocal * bones_[i]->LocalToWorldMatrix() * b);
    }
    return m;
}

void SkinnedMeshRenderer::BakeMesh(Mesh& out) const {
    out.Clear();
    if (!mesh_) return;
    SkinMesh(*mesh_, weights_, BoneMatrices(), out);
    out.SetName(mesh_->Name());
}

const Mesh* SkinnedMeshRenderer::MeshForDrawing() {
    if (!mesh_) return nullptr;
    SkinMesh(*mesh_, weights_, BoneMatrices(), skinned_);
    lastBounds_ = TransformBounds(skinned_.GetBounds(), MatrixForDrawing());
    return &skinned_;
}

Bounds SkinnedMeshRenderer::WorldBounds() const {
    if (skinned_.VertexCount() == 0 && mesh_) return TransformBounds(mesh_->GetBounds(), MatrixForDrawing());
    return lastBounds_;
}

} // namespace engine
