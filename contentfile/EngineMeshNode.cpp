/*
 * Puts a mesh filter and a mesh renderer on the parent's object, fills the filter from the record
 * and leaves the material to the child nodes. The node owns the mesh, while the components belong
 * to the object and are held by reference.
 */
#include "contentfile/EngineMeshNode.h"

#include "contentfile/NodeAssets.h"
#include "contentfile/NodeMetadata.h"

namespace qv {

EngineMeshNode::EngineMeshNode(std::string name, QCFResourceType, std::uint32_t referenceID)
    : EngineRendererNode(std::move(name), QCFResourceType::MESH, referenceID) {}

void EngineMeshNode::Deserialize(const QCFDataBlocks& dataBlocks, EngineNodeBase* parentNode, const ResponsePtr&,
                                 PostInstallActions& postInstallActions, bool optimizedLoad) {
    engine::Object* object = BeginOnParentObject(parentNode);
    if (!object) return;
    filter_ = object->AddComponent<engine::MeshFilter>();
    renderer_ = object->AddComponent<engine::MeshRenderer>();

    const auto record = GetRecord(dataBlocks);
    std::uint32_t materialID = 0;
    bool keepReadable = false;
    if (record) {
        const engine::Json meta = ParseMetadata(*record, "mesh");
        materialID = nodemeta::Unsigned(meta, "materialID");
        // A mesh that scripts read at run time (an emission surface) keeps its vertices.
        const auto readable = meta.find("isReadable");
        // Only a JSON true counts: a missing key, 1 or the text "true" leaves the mesh to be
        // uploaded as unreadable in an optimized load.
        keepReadable = readable != meta.end() && readable->is_boolean() && readable->get<bool>();
        mesh_ = ReadMesh(*record, false, "mesh");
    }
    if (mesh_ && filter_) filter_->SetSharedMesh(mesh_.get());
    if (mesh_ && optimizedLoad && !keepReadable) mesh_->UploadMeshData(true);
    // Runs even without a record or mesh; the material id is then 0.
    DeserializeMaterialChildren(dataBlocks, materialID, renderer_, postInstallActions, optimizedLoad);
}

void EngineMeshNode::SetActive(bool toggle) {
    if (engine::MeshRenderer* r = renderer_.Get()) r->SetEnabled(toggle);
}

void EngineMeshNode::Destroy(bool editorMode) {
    // The components go before the mesh, so the filter is not left pointing at a released one.
    nodeassets::DestroyComponent(renderer_, editorMode);
    nodeassets::DestroyComponent(filter_, editorMode);
    nodeassets::ReleaseAsset(mesh_, editorMode);
    EngineNodeBase::Destroy(editorMode);
}

} // namespace qv
