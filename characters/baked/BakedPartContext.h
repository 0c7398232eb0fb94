#pragma once
// What the parts of a baked character share while it is assembled (within one call): the actor's
// object, its bone table, its material and the owner of the assets the parts make.
#include "characters/data/QCDFileFormat.h"
#include "engine/Material.h"
#include "engine/Mesh.h"
#include "engine/Object.h"
#include "engine/Quaternion.h"
#include "engine/Renderer.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qv {

struct BakedPartContext {
    engine::Object* avatar = nullptr;
    std::map<std::string, engine::Transform*> bones;
    // Each bone's world rotation at rest: a static part takes its inverse, so that it keeps its
    // own orientation on a skeleton whose joints are turned.
    std::map<std::string, engine::Quaternion> initialRotations;
    engine::Material* material = nullptr;
    // The combined body's object, which carries the facial hair's attach joints, and the head's
    // renderer they follow (once the head is updated).
    engine::Object* body = nullptr;
    engine::SkinnedMeshRenderer* head = nullptr;
    // Assets the parts made, freed with the character.
    std::vector<std::shared_ptr<void>>* assets = nullptr;

    // The direct child of the avatar whose name contains "Geo" (the last such), or a new "Geo".
    engine::Transform& GeoGroup();
    engine::Transform* Bone(const std::string& name) const;
    // The mesh in the element, or null (the reason logged).
    std::shared_ptr<engine::Mesh> ReadMesh(const QCDFileFormat::DataElement& element, bool skinned) const;
};

} // namespace qv
