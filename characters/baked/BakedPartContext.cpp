/*
 * Finds or makes the group that the skinned parts' objects go under, looks bones up by name and
 * reads meshes into shared ownership.
 */
#include "characters/baked/BakedPartContext.h"

#include "characters/mesh/MeshBakingUtilities.h"
#include "engine/Scene.h"

namespace qv {

engine::Transform& BakedPartContext::GeoGroup() {
    engine::Transform& root = avatar->GetTransform();
    engine::Transform* found = nullptr;
    for (engine::Transform* child : root.Children()) {
        if (child->GetObject().Name().find("Geo") != std::string::npos) found = child;
    }
    if (found) return *found;
    // The first part to ask makes the group; later calls find it by its name, so the head and the
    // body share it.
    return avatar->GetScene().CreateObject("Geo", &root)->GetTransform();
}

engine::Transform* BakedPartContext::Bone(const std::string& name) const {
    auto it = bones.find(name);
    return it != bones.end() ? it->second : nullptr;
}

std::shared_ptr<engine::Mesh> BakedPartContext::ReadMesh(const QCDFileFormat::DataElement& element, bool skinned) const {
    std::unique_ptr<engine::Mesh> mesh = MeshBakingUtilities::ReadMesh(element.Data, skinned);
    if (!mesh) return nullptr;
    std::shared_ptr<engine::Mesh> shared(std::move(mesh));
    // The list holds the mesh as void, and the shared pointer's own deleter still destroys it as a
    // Mesh.
    if (assets) assets->push_back(shared);
    return shared;
}

} // namespace qv
