/*
 * Gathers a base body's bone and mesh data into one table object. Every bone gets an index, and
 * bones ending in "_scale" also go into three parallel lists of name, parent name and index. For
 * bones Hip and Hip_scale with parents -1 and 0, those lists hold Hip_scale, Hip and 1.
 */
#include "avatar/body/DovinaBaseModelTables.h"

#include <stdexcept>

namespace qv {

DovinaBaseModelTables DovinaBaseModelTables::Build(const std::vector<std::string>& boneNames, const std::vector<int>& boneParents,
                                                   const engine::Mesh& bodyMesh, const std::vector<engine::Quaternion>& localRotations,
                                                   const FastKDTree* kdTree) {
    DovinaBaseModelTables tables;
    tables.BaseModelBones = boneNames;
    tables.BaseModelBoneWeights = bodyMesh.BoneWeights();
    tables.BaseModelBindPoses = bodyMesh.Bindposes();
    tables.BaseModelVertices = bodyMesh.Vertices();
    tables.BaseModelLocalRotations = localRotations;
    // Makes one rotation per bone: three bones with one rotation given get two identities, and
    // surplus rotations are cut off.
    tables.BaseModelLocalRotations.resize(boneNames.size(), engine::Quaternion::Identity());
    // Only the pointer is kept, so the tree must outlive any use of it through the tables.
    tables.BaseModelVertexKDTree = kdTree;
    for (std::size_t i = 0; i < boneNames.size(); ++i) {
        if (!tables.BaseModelBoneIndexMap.emplace(boneNames[i], static_cast<int>(i)).second) {
            throw std::invalid_argument("the base body has the bone " + boneNames[i] + " twice");
        }
    }
    for (std::size_t i = 0; i < boneNames.size(); ++i) {
        if (!boneNames[i].ends_with("_scale")) continue;
        const int parent = i < boneParents.size() ? boneParents[i] : -1;
        tables.ScaleBoneNames.push_back(boneNames[i]);
        // A missing, negative or out-of-range parent gives an empty name, which keeps the lists
        // the same length.
        tables.ScaleBoneParentNames.push_back(parent >= 0 && static_cast<std::size_t>(parent) < boneNames.size()
                                                  ? boneNames[static_cast<std::size_t>(parent)]
                                                  : std::string());
        tables.ScaledBoneIndexes.push_back(static_cast<int>(i));
        tables.BaseModelScaleBoneIndexMap.insert(boneNames[i]);
    }
    return tables;
}

} // namespace qv
