#pragma once
// The base body's tables that worn items are rigged from, built once from its bone list and mesh:
// bone names and indexes, the per-vertex bone weights, bind poses and vertices, the scale bones
// (names ending in "_scale") with their parents, and each bone's local rotation.
#include "engine/Matrix4x4.h"
#include "engine/Mesh.h"
#include "engine/Quaternion.h"

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace qv {

class FastKDTree;

class DovinaBaseModelTables {
public:
    std::vector<std::string> BaseModelBones;
    std::vector<engine::BoneWeight> BaseModelBoneWeights;
    std::vector<engine::Matrix4x4> BaseModelBindPoses;
    std::vector<engine::Vector3> BaseModelVertices;
    std::vector<engine::Quaternion> BaseModelLocalRotations;
    std::unordered_map<std::string, int> BaseModelBoneIndexMap;
    std::vector<std::string> ScaleBoneNames;
    std::vector<std::string> ScaleBoneParentNames;
    std::vector<int> ScaledBoneIndexes;
    std::unordered_set<std::string> BaseModelScaleBoneIndexMap;
    const FastKDTree* BaseModelVertexKDTree = nullptr;

    // boneParents: index of each bone's parent, -1 for none. localRotations may be empty (identity).
    static DovinaBaseModelTables Build(const std::vector<std::string>& boneNames, const std::vector<int>& boneParents,
                                       const engine::Mesh& bodyMesh, const std::vector<engine::Quaternion>& localRotations,
                                       const FastKDTree* kdTree);
};

} // namespace qv
