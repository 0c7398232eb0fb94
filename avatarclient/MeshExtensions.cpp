/*
 * Copies meshes, zeroes blend shape weights on a skinned renderer, and skins a mesh to a list of
 * bones by distance alone. The functions don't call one another and keep no state between calls.
 * Binding writes into the renderer's shared mesh, so other users of that mesh object get the new
 * weights too.
 */
#include "avatarclient/MeshExtensions.h"

#include "engine/Mesh.h"
#include "engine/Object.h"
#include "engine/Renderer.h"
#include "engine/Transform.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace qv {

std::unique_ptr<engine::Mesh> MeshExtensions::Clone(const engine::Mesh* source, bool includeBlendShapes) {
    if (!source) return nullptr;
    if (includeBlendShapes) return std::make_unique<engine::Mesh>(*source);
    // Without blend shapes the copy is rebuilt channel by channel, so a channel not listed here
    // doesn't reach it. The submesh count goes in before the triangles so that each index names a
    // submesh of the copy.
    auto mesh = std::make_unique<engine::Mesh>(source->Name());
    mesh->SetVertices(source->Vertices());
    mesh->SetNormals(source->Normals());
    mesh->SetTangents(source->Tangents());
    mesh->SetUv(source->Uv());
    mesh->SetSubMeshCount(source->SubMeshCount());
    for (int i = 0; i < source->SubMeshCount(); ++i) mesh->SetTriangles(source->GetTriangles(i), i);
    mesh->SetBindposes(source->Bindposes());
    mesh->SetBoneWeights(source->BoneWeights());
    mesh->SetBounds(source->GetBounds());
    mesh->SetColors(source->Colors());
    return mesh;
}

void MeshExtensions::ResetBlendShapeWeights(engine::SkinnedMeshRenderer& skmr) {
    skmr.SetEnabled(false);
    if (const engine::Mesh* mesh = skmr.SharedMesh()) {
        for (int i = 0; i < mesh->BlendShapeCount(); ++i) skmr.SetBlendShapeWeight(i, 0.0f);
    }
    skmr.SetEnabled(true);
}

void MeshExtensions::BindBones(engine::SkinnedMeshRenderer& target, const std::vector<engine::Transform*>& bones, float radius) {
    engine::Mesh* mesh = target.SharedMesh();
    if (!mesh) throw std::invalid_argument("skinning by distance needs a mesh");
    if (bones.empty() || std::any_of(bones.begin(), bones.end(), [](const auto* b) { return b == nullptr; })) {
        throw std::invalid_argument("skinning by distance needs at least one bone, and no empty one");
    }
    mesh->RecalculateBounds();
    const engine::Matrix4x4 localToWorld = target.GetTransform().LocalToWorldMatrix();
    struct Candidate {
        int bone;
        float weight;
    };
    std::vector<engine::BoneWeight> weights(mesh->Vertices().size());
    std::vector<Candidate> candidates;
    for (std::size_t i = 0; i < mesh->Vertices().size(); ++i) {
        const engine::Vector3 world = localToWorld.MultiplyPoint3x4(mesh->Vertices()[i]);
        candidates.clear();
        for (std::size_t j = 0; j < bones.size(); ++j) {
            const float d = (bones[j]->Position() - world).Magnitude();
            // Weight falls in a straight line from 1 at the bone to 0 at the radius: with radius
            // 2, a bone 0.5 away gets 0.75. A radius of 0 yields no candidates.
            if (d < radius) candidates.push_back({static_cast<int>(j), 1.0f - d / radius});
        }
        // The stable sort keeps bones of equal weight in list order, which settles which of them
        // survive the cut to four.
        std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) { return a.weight > b.weight; });
        if (candidates.size() > 4) candidates.resize(4);
        float sum = 0.0f;
        for (const auto& c : candidates) sum += c.weight;
        // The weights must add up to 1. Above that they are scaled down: 0.9 and 0.6 become 0.6
        // and 0.4. Below it bone 0 takes the remainder: a lone 0.3 on bone 2 leaves 0.7 for bone
        // 0, and a vertex out of reach of all bones hangs wholly on bone 0. Four bones without
        // bone 0 leave no free slot, so they are scaled up instead.
        if (sum > 1.0f) {
            for (auto& c : candidates) c.weight /= sum;
        } else if (sum < 1.0f) {
            auto boneZero = std::find_if(candidates.begin(), candidates.end(), [](const Candidate& c) { return c.bone == 0; });
            if (boneZero != candidates.end()) {
                boneZero->weight += 1.0f - sum;
            } else if (candidates.size() < 4) {
                candidates.push_back({0, 1.0f - sum});
            } else {
                for (auto& c : candidates) c.weight /= sum;
            }
        }
        while (candidates.size() < 4) candidates.push_back({0, 0.0f});
        // Sorted again because bone 0's share may now outweigh the others, as 0.7 does 0.3.
        std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) { return a.weight > b.weight; });
        auto& w = weights[i];
        w.boneIndex0 = candidates[0].bone;
        w.boneIndex1 = candidates[1].bone;
        w.boneIndex2 = candidates[2].bone;
        w.boneIndex3 = candidates[3].bone;
        w.weight0 = candidates[0].weight;
        w.weight1 = candidates[1].weight;
        w.weight2 = candidates[2].weight;
        w.weight3 = candidates[3].weight;
    }
    mesh->RecalculateNormals();
    mesh->SetBoneWeights(std::move(weights));
    std::vector<engine::Matrix4x4> bindposes;
    // Takes a vertex from mesh space into the bone's space as posed now, so the mesh keeps its
    // shape until a bone moves. The order must match the bone list, which the weights index.
    for (auto* bone : bones) bindposes.push_back(bone->WorldToLocalMatrix() * target.GetTransform().LocalToWorldMatrix());
    mesh->SetBindposes(std::move(bindposes));
    target.SetBones(bones);
}

} // namespace qv
