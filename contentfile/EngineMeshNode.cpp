#include "contentfile/EngineMeshNode.h"

#include <span>

#include "characters/mesh/MeshBakingUtilities.h"
#include "contentfile/NodeAssets.h"
#include "contentfile/NodeMetadata.h"
#include "engine/Log.h"
#include "engine/Material.h"

namespace qv {

EngineMeshNode::EngineMeshNode(std::string name, QCFResourceType, std::uint32_t referenceID)
    : EngineComponentNode(std::move(name), QCFResourceType::MESH, referenceID) {}

void EngineMeshNode::Deserialize(const QCFDataBlocks& dataBlocks, EngineNodeBase* parentNode, const ResponsePtr&,
                                 PostInstallActions& postInstallActions, bool optimizedLoad) {
    if (isDeserialized_) return;
    isDeserialized_ = true;
    engine::Object* object = parentNode ? parentNode->GetSceneObject() : nullptr;
    if (!object) {
        engine::Log::Warning(Describe() + " has no object to go on; skipped");
        return;
    }
    filter_ = object->AddComponent<engine::MeshFilter>();
    renderer_ = object->AddComponent<engine::MeshRenderer>();

    const auto record = GetRecord(dataBlocks);
    std::uint32_t materialID = 0;
    if (record) {
        engine::Json meta;
        try {
            meta = nodemeta::Parse(*record);
        } catch (const engine::Json::exception& e) {
            Fail(std::string("mesh metadata is not JSON: ") + e.what());
        }
        if (auto it = meta.find("materialID"); it != meta.end() && it->is_number_unsigned()) {
            materialID = it->get<std::uint32_t>();
        }
        if (const auto& data = record->GetResourceData(); data && !data->empty()) {
            MeshBakingUtilities::ReadError error;
            mesh_ = MeshBakingUtilities::TryReadMesh(*data, false, error);
            if (!mesh_) {
                if (error.kind == MeshBakingUtilities::ReadError::Kind::Truncated) Fail("mesh data: " + error.message);
                engine::Log::Error(Describe() + ": " + error.message);
            }
        }
    }
    if (mesh_ && filter_) filter_->SetSharedMesh(mesh_.get());
    if (mesh_ && optimizedLoad) mesh_->UploadMeshData(true);

    // One response serves every child: each answer only sets the renderer's material.
    engine::Ref<engine::MeshRenderer> renderer = renderer_;
    auto response = std::make_shared<ResourceResponse>(materialID, [renderer](ResourceResponse& r) {
        const auto* material = std::any_cast<std::shared_ptr<engine::Material>>(&r.GetMaterialRequest());
        if (engine::MeshRenderer* target = renderer.Get()) target->SetSharedMaterial(material ? material->get() : nullptr);
    });
    DeserializeChildren(dataBlocks, response, postInstallActions, optimizedLoad);
}

void EngineMeshNode::SetActive(bool toggle) {
    if (engine::MeshRenderer* r = renderer_.Get()) r->SetEnabled(toggle);
}

void EngineMeshNode::Destroy(bool editorMode) {
    nodeassets::DestroyComponent(renderer_, editorMode);
    nodeassets::DestroyComponent(filter_, editorMode);
    nodeassets::ReleaseAsset(mesh_, editorMode);
    EngineNodeBase::Destroy(editorMode);
}

} // namespace qv
