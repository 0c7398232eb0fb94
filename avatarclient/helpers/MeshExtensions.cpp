/*
 * Copies meshes, resets or simplifies skinned renderers and computes skin weights from bone
 * distances. BindBones does the most: it measures every vertex against every bone in world space,
 * reduces the result to four weights, and then writes weights, bind poses and bones together.
 * These three must agree, because a weight's bone index points into both the bind poses and the
 * renderer's bone list.
 */
#include "avatarclient/helpers/MeshExtensions.h"

#include "engine/Mesh.h"
#include "engine/Object.h"
#include "engine/Renderer.h"
#include "engine/Transform.h"

#include <algorithm>
#include <array>
#include <limits>
#include <stdexcept>

namespace qv {

// Without blend shapes the mesh is rebuilt from the parts listed here, so a new kind of mesh data
// must be added by hand to be carried over. The full copy uses the mesh's copy constructor. A null
// source gives null.
std::unique_ptr<engine::Mesh> MeshExtensions::Clone(const engine::Mesh* source, bool includeBlendShapes) {
    if (!source) return nullptr;
    if (includeBlendShapes) return std::make_unique<engine::Mesh>(*source);
    auto mesh = std::make_unique<engine::Mesh>(source->Name());
    mesh->SetVertices(source->Vertices());
    mesh->SetNormals(source->Normals());
    mesh->SetTangents(source->Tangents());
    mesh->SetUv(source->Uv());
    // Set before the triangles, which are stored by submesh index.
    mesh->SetSubMeshCount(source->SubMeshCount());
    for (int i = 0; i < source->SubMeshCount(); ++i) mesh->SetTriangles(source->GetTriangles(i), i);
    mesh->SetBindposes(source->Bindposes());
    mesh->SetBoneWeights(source->BoneWeights());
    mesh->SetBounds(source->GetBounds());
    mesh->SetColors(source->Colors());
    return mesh;
}

void MeshExtensions::ResetBlendShapeWeights(engine::SkinnedMeshRenderer& skmr) {
    // The renderer is off while the weights change, and is always on afterwards, whatever its
    // state was before.
    skmr.SetEnabled(false);
    if (const engine::Mesh* mesh = skmr.SharedMesh()) {
        for (int i = 0; i < mesh->BlendShapeCount(); ++i) skmr.SetBlendShapeWeight(i, 0.0f);
    }
    skmr.SetEnabled(true);
}

void MeshExtensions::DisableLightingProperties(engine::SkinnedMeshRenderer& skmr) {
    skmr.SetSkinnedMotionVectors(false);
    skmr.SetLightProbes(engine::LightProbeUsage::Off);
    skmr.SetReflectionProbes(engine::ReflectionProbeUsage::Off);
    skmr.SetShadowCasting(engine::ShadowCastingMode::Off);
    skmr.SetReceiveShadows(false);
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
    // Bones out of reach sort last; fewer than four bones leave out-of-reach places.
    constexpr float kOutOfRange = std::numeric_limits<float>::lowest();
    // Used with a stable sort, so bones of equal weight keep their order in the bone list.
    const auto heaviestFirst = [](const Candidate& a, const Candidate& b) { return a.weight > b.weight; };
    std::vector<engine::BoneWeight> weights(mesh->Vertices().size());
    std::vector<Candidate> candidates;
    for (std::size_t i = 0; i < mesh->Vertices().size(); ++i) {
        const engine::Vector3 world = localToWorld.MultiplyPoint3x4(mesh->Vertices()[i]);
        candidates.clear();
        for (std::size_t j = 0; j < bones.size(); ++j) {
            const float d = (bones[j]->Position() - world).Magnitude();
            // The weight falls from 1 at the bone to 0 at radius: with radius 2, a distance of 0.5
            // gives 0.75. The comparison also guards the division, since no distance is below a
            // radius of 0.
            candidates.push_back({static_cast<int>(j), d < radius ? 1.0f - d / radius : kOutOfRange});
        }
        std::stable_sort(candidates.begin(), candidates.end(), heaviestFirst);
        // Cuts the list to the four heaviest or pads it when there are fewer than four bones.
        candidates.resize(4, Candidate{0, kOutOfRange});
        for (auto& c : candidates) {
            // The marker must become 0 before the sum, which it would otherwise swamp.
            if (c.weight == kOutOfRange) c = {0, 0.0f};
        }
        float sum = 0.0f;
        float least = candidates[0].weight;
        for (const auto& c : candidates) {
            sum += c.weight;
            least = std::min(least, c.weight);
        }
        // With radius 2, distances 0.5 and 1 give 0.75 and 0.5; the sum 1.25 scales them to 0.6
        // and 0.4. Distances 1 and 1.5 give 0.5 and 0.25; the first empty place then takes bone 0
        // with the missing 0.25. A vertex out of reach of every bone ends up wholly on bone 0.
        if (sum > 1.0f) {
            for (auto& c : candidates) c.weight /= sum;
        } else {
            // What is missing to 1 goes to bone 0, in the place of the lightest bone.
            auto lightest = std::find_if(candidates.begin(), candidates.end(), [&](const Candidate& c) { return c.weight == least; });
            *lightest = {0, 1.0f - sum + lightest->weight};
        }
        // Sorted again because the filled place can now be the heaviest: a lone weight of 0.2
        // leaves 0.8 for bone 0, which moves to the front.
        std::stable_sort(candidates.begin(), candidates.end(), heaviestFirst);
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
    // Takes a vertex from mesh space to the bone's space as both stand now, so the current pose
    // becomes the rest pose, in which skinning leaves the mesh in place. Bones and renderer must
    // therefore be in position before the call.
    for (auto* bone : bones) bindposes.push_back(bone->WorldToLocalMatrix() * target.GetTransform().LocalToWorldMatrix());
    mesh->SetBindposes(std::move(bindposes));
    target.SetBones(bones);
}

} // namespace qv
