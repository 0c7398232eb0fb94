/*
 * Rigs a garment to the body's scale bones and blends body skin weights into it. AutoRigging first
 * decides whether the garment qualifies, then creates the scale bones it lacks, maps body bone
 * indexes to garment ones and picks a body vertex for each garment vertex. IsAPose chooses between
 * searching from a baked mesh and reading stored indexes, and TransferWeights does the blending.
 * The bone list and the bind poses share one index space that the weights refer to, so new bones
 * are appended to both in the same order.
 */
#include "avatar/wearables/DovinaCloth.h"

#include "avatar/body/DovinaBaseModelTables.h"
#include "avatar/files/FastKDTree.h"
#include "avatar/wearables/IDovinaWearableContext.h"
#include "avatarclient/metadata/DovinaMetadata.h"
#include "engine/Object.h"
#include "engine/Renderer.h"
#include "engine/Scene.h"
#include "engine/Transform.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <unordered_map>

namespace qv {

const std::array<std::string_view, 10>& DovinaCloth::APoseBones() {
    static const std::array<std::string_view, 10> bones = {"upperArm_L", "upperArmTwist_L", "lowerArm_L", "lowerArmTwist_L", "hand_L",
                                                           "upperArm_R", "upperArmTwist_R", "lowerArm_R", "lowerArmTwist_R", "hand_R"};
    return bones;
}

// Tests the arm bones one by one and stops at the first that is rolled far enough. Null bones, and
// entries without both a bone and a pose, are passed over.
bool DovinaCloth::IsAPose(const std::vector<engine::Transform*>& bones, const std::vector<engine::Matrix4x4>& poses) {
    if (poses.empty()) return false;
    const auto& arm = APoseBones();
    for (std::size_t i = 0; i < poses.size() && i < bones.size(); ++i) {
        if (!bones[i] || std::find(arm.begin(), arm.end(), bones[i]->GetObject().Name()) == arm.end()) continue;
        // A bind pose maps mesh space to bone space, so its inverse holds the bone's own
        // orientation at bind time.
        const auto m = poses[i].Inverse().m;
        auto sign = [](float v, float of) { return of >= 0 ? std::abs(v) : -std::abs(v); };
        // Quaternion from the rotation matrix: the diagonal gives the magnitudes, the off-diagonal
        // differences below give the signs. The max keeps rounding from putting a negative number
        // under the root.
        float x = 0.5f * std::sqrt(std::max(0.0f, 1 + m(0, 0) - m(1, 1) - m(2, 2)));
        float y = 0.5f * std::sqrt(std::max(0.0f, 1 - m(0, 0) + m(1, 1) - m(2, 2)));
        float z = 0.5f * std::sqrt(std::max(0.0f, 1 - m(0, 0) - m(1, 1) + m(2, 2)));
        const float w = 0.5f * std::sqrt(std::max(0.0f, 1 + m(0, 0) + m(1, 1) + m(2, 2)));
        x = sign(x, x * (m(2, 1) - m(1, 2)));
        y = sign(y, y * (m(0, 2) - m(2, 0)));
        z = sign(z, z * (m(1, 0) - m(0, 1)));
        // For a pure turn of 60 degrees about Z, z is 0.5 and w 0.866, so this is atan2(0.866,
        // 0.5) = 1.047, which passes the 0.785 threshold.
        float roll = std::atan2(2 * (z * w + x * y), 1 - 2 * (z * z + x * x));
        if (roll > 3.14159265f) roll -= 3.14159265f;
        if (roll > 0.785f) return true;
    }
    return false;
}

void DovinaCloth::TransferWeights(std::vector<engine::BoneWeight>& weights, const std::vector<int>& nearest, const std::vector<float>& distances,
                                  const std::vector<engine::BoneWeight>& baseWeights, const std::vector<bool>& scaled,
                                  const std::vector<int>& remap) {
    // A body bone index outside the table falls on garment bone 0, the same value AutoRigging
    // leaves for body bones the garment has no match for.
    auto remapped = [&](int b) { return b >= 0 && static_cast<std::size_t>(b) < remap.size() ? remap[static_cast<std::size_t>(b)] : 0; };
    auto isScaled = [&](int b) { return b >= 0 && static_cast<std::size_t>(b) < scaled.size() && scaled[static_cast<std::size_t>(b)]; };
    for (std::size_t k = 0; k < weights.size() && k < nearest.size(); ++k) {
        const int f = nearest[k];
        // No body vertex within the bound: this vertex keeps its own weights, the next are still looked at.
        if (f < 0 || static_cast<std::size_t>(f) >= baseWeights.size()) continue;
        const engine::BoneWeight& bw = baseWeights[static_cast<std::size_t>(f)];
        // Only skin tied to a newly added scale bone is changed; other vertices keep the garment's
        // weights.
        if (!isScaled(bw.boneIndex0) && !isScaled(bw.boneIndex1) && !isScaled(bw.boneIndex2) && !isScaled(bw.boneIndex3)) continue;
        const float distance = k < distances.size() ? distances[k] : 0.0f;
        // Nearness runs from 1 at distance 0 to 0 at the bound: a distance of 0.0075 gives 0.75,
        // so three quarters of the weight comes from the body.
        const float factor = std::clamp((kNearestBound - distance) / kNearestBound, 0.0f, 1.0f);
        // The body's weights by nearness, the garment's own for the rest; the four heaviest, summing to one.
        std::vector<std::pair<int, float>> influences;
        // Body and garment may name the same bone, and several body bones may map to one, so equal
        // bones are summed before the heaviest are chosen.
        auto add = [&](int bone, float weight) {
            if (weight <= 0) return;
            auto it = std::find_if(influences.begin(), influences.end(), [&](const auto& e) { return e.first == bone; });
            if (it == influences.end()) influences.emplace_back(bone, weight);
            else it->second += weight;
        };
        add(remapped(bw.boneIndex0), factor * bw.weight0);
        add(remapped(bw.boneIndex1), factor * bw.weight1);
        add(remapped(bw.boneIndex2), factor * bw.weight2);
        add(remapped(bw.boneIndex3), factor * bw.weight3);
        const engine::BoneWeight own = weights[k];
        add(own.boneIndex0, (1 - factor) * own.weight0);
        add(own.boneIndex1, (1 - factor) * own.weight1);
        add(own.boneIndex2, (1 - factor) * own.weight2);
        add(own.boneIndex3, (1 - factor) * own.weight3);
        // Dropping influences loses weight, hence the division by the total below: 0.4, 0.3, 0.15,
        // 0.1 and 0.05 lose the last, and 0.4 becomes 0.4 / 0.95 = 0.421.
        std::stable_sort(influences.begin(), influences.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
        if (influences.size() > 4) influences.resize(4);
        float total = 0;
        for (const auto& e : influences) total += e.second;
        // Also catches NaN; the vertex then keeps its own weights.
        if (!(total > 0)) continue;
        engine::BoneWeight out;
        int* indexes[4] = {&out.boneIndex0, &out.boneIndex1, &out.boneIndex2, &out.boneIndex3};
        float* values[4] = {&out.weight0, &out.weight1, &out.weight2, &out.weight3};
        for (std::size_t i = 0; i < influences.size(); ++i) {
            *indexes[i] = influences[i].first;
            *values[i] = influences[i].second / total;
        }
        weights[k] = out;
    }
}

void DovinaCloth::AutoRigging() {
    engine::SkinnedMeshRenderer* renderer = wearableRenderer.Get();
    engine::Mesh* mesh = WearableMesh();
    if (!renderer || !mesh || !extraValue || !extraValue->SecondIntValues) return;
    const auto n = static_cast<std::size_t>(mesh->VertexCount());
    // The stored indexes are read up to n further down, so a shorter list ends the rigging here.
    if (extraValue->SecondIntValues->size() < n) return;
    if (!isBoneIncluded) {
        DovinaWearable::AutoRigging();
        return;
    }
    const DovinaBaseModelTables& base = context_->BaseModelTables();
    std::vector<engine::Transform*> bones = renderer->Bones();
    for (const engine::Transform* bone : bones) {
        if (!bone) continue;
        const std::string& name = bone->GetObject().Name();
        if (base.BaseModelScaleBoneIndexMap.count(name)) return;
        if (name == "iScale_L" || name == "iScale_R") {
            // A dress with this bone is left as it is; for other garments the scan stops and the
            // rigging goes on.
            if (propertyFlag == DovinaPropertyFlag::ClothesDress) return;
            break;
        }
    }
    const auto& deformations = context_->Metadata().Deformations;
    // Up to this point nothing has been created or changed, so returning leaves the garment as it
    // was.
    if (!deformations || deformations->empty()) return;

    std::unordered_map<std::string, int> names;
    for (std::size_t i = 0; i < bones.size(); ++i) {
        if (!bones[i]) continue;
        // Parents and the remap table are looked up by name, so a repeated name would make the
        // index ambiguous.
        if (!names.emplace(bones[i]->GetObject().Name(), static_cast<int>(i)).second) {
            throw std::invalid_argument("the garment has the bone " + bones[i]->GetObject().Name() + " twice");
        }
    }
    const std::size_t baseCount = base.BaseModelBones.size();
    std::vector<bool> scaled(baseCount, false);
    std::vector<int> remap(baseCount, 0);
    std::vector<engine::Transform*> newBones;
    std::vector<engine::Matrix4x4> newPoses;
    const std::vector<engine::Matrix4x4> poses = mesh->Bindposes();
    for (std::size_t k = 0; k < base.ScaleBoneNames.size(); ++k) {
        if (names.count(base.ScaleBoneNames[k])) continue;
        auto parent = names.find(base.ScaleBoneParentNames[k]);
        // Without its parent the bone can't be placed; it stays unmarked and causes no transfer.
        if (parent == names.end()) continue;
        const auto p = static_cast<std::size_t>(parent->second);
        engine::Object* made = renderer->GetObject().GetScene().CreateObject(base.ScaleBoneNames[k]);
        made->GetTransform().SetParent(bones[p], false);
        // With an identity local transform the new bone coincides with its parent and can share
        // the parent's bind pose, so skin moved onto it does not shift at rest.
        made->GetTransform().SetLocalPosition({0, 0, 0});
        made->GetTransform().SetLocalRotation(engine::Quaternion::Identity());
        made->GetTransform().SetLocalScale({1, 1, 1});
        newBones.push_back(&made->GetTransform());
        scaled[static_cast<std::size_t>(base.ScaledBoneIndexes[k])] = true;
        // With 40 garment bones the first new bone gets index 40 and the second 41, matching the
        // append to the bone list below.
        names[base.ScaleBoneNames[k]] = static_cast<int>(bones.size() + newBones.size() - 1);
        newPoses.push_back(p < poses.size() ? poses[p] : engine::Matrix4x4::Identity());
    }
    if (newBones.empty()) return;
    // Runs after the loop so that the new scale bones are mapped too.
    for (const auto& [name, b] : base.BaseModelBoneIndexMap) {
        if (auto it = names.find(name); it != names.end()) remap[static_cast<std::size_t>(b)] = it->second;
    }
    CloneMeshIfNeeded();
    // Cloning may replace the mesh, so the pointer is read again before anything is written to it.
    mesh = WearableMesh();
    _autoRiggingEnabled = true;

    std::vector<engine::Transform*> allBones = bones;
    allBones.insert(allBones.end(), newBones.begin(), newBones.end());
    renderer->SetBones(allBones);
    // Trimmed or padded to exactly one pose per old bone; otherwise the new poses would sit at the
    // wrong indexes.
    std::vector<engine::Matrix4x4> allPoses(poses.begin(), poses.begin() + static_cast<std::ptrdiff_t>(std::min(poses.size(), bones.size())));
    allPoses.resize(bones.size(), engine::Matrix4x4::Identity());
    allPoses.insert(allPoses.end(), newPoses.begin(), newPoses.end());

    std::vector<float> distances(n, 0.0f);
    std::vector<int> nearest;
    if (IsAPose(bones, poses) && base.BaseModelVertexKDTree) {
        for (engine::Transform* bone : bones) {
            if (!bone) continue;
            if (auto it = base.BaseModelBoneIndexMap.find(bone->GetObject().Name()); it != base.BaseModelBoneIndexMap.end()) {
                // Turns the garment's matching bones to the body's local rotations, so that the
                // baked vertices can be compared with the body's.
                bone->SetLocalRotation(base.BaseModelLocalRotations[static_cast<std::size_t>(it->second)]);
            }
        }
        engine::Mesh baked("Baked Garment");
        // The renderer already has the longer bone list, so the poses must match it before baking.
        mesh->SetBindposes(allPoses);
        renderer->BakeMesh(baked);
        wearableVertices = baked.Vertices();
        // Vertices that get no match stay at -1, which TransferWeights skips.
        nearest.assign(n, -1);
        for (std::size_t k = 0; k < n && k < wearableVertices.size(); ++k) {
            distances[k] = kNearestBound;
            nearest[k] = base.BaseModelVertexKDTree->FindNearest(wearableVertices[k], distances[k]);
        }
    } else {
        // Distances stay 0 on this path, so the factor is 1 and the body's weights replace the
        // garment's entirely.
        nearest.assign(extraValue->SecondIntValues->begin(), extraValue->SecondIntValues->begin() + static_cast<std::ptrdiff_t>(n));
    }
    std::vector<engine::BoneWeight> weights = mesh->BoneWeights();
    TransferWeights(weights, nearest, distances, base.BaseModelBoneWeights, scaled, remap);
    mesh->SetBindposes(std::move(allPoses));
    mesh->SetBoneWeights(std::move(weights));
}

} // namespace qv
