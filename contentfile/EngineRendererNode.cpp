/*
 * Provides the two steps that mesh nodes share: reading a mesh from a record's bytes, and putting
 * the material delivered by child nodes on a renderer. Both work from their arguments and keep no
 * state on the node.
 */
#include "contentfile/EngineRendererNode.h"

#include "characters/mesh/MeshBakingUtilities.h"
#include "engine/Log.h"
#include "engine/Material.h"

namespace qv {

std::shared_ptr<engine::Mesh> EngineRendererNode::ReadMesh(const AssetResource& record, bool skinned,
                                                           std::string_view what) const {
    const auto& data = record.GetResourceData();
    if (!data || data->empty()) return nullptr;
    MeshBakingUtilities::ReadError error;
    std::shared_ptr<engine::Mesh> mesh = MeshBakingUtilities::TryReadMesh(*data, skinned, error);
    if (!mesh) {
        if (error.kind == MeshBakingUtilities::ReadError::Kind::Truncated) {
            Fail(std::string(what) + " data: " + error.message);
        }
        engine::Log::Error(Describe() + ": " + error.message);
    }
    return mesh;
}

void EngineRendererNode::DeserializeMaterialChildren(const QCFDataBlocks& dataBlocks, std::uint32_t materialID,
                                                     engine::Ref<engine::Renderer> renderer,
                                                     PostInstallActions& postInstallActions, bool optimizedLoad) {
    // The lambda holds an engine::Ref and resolves it only when an answer comes, so a renderer
    // destroyed by then is skipped. If the answer holds no material pointer, any_cast gives null
    // and the renderer's material is cleared.
    auto response = std::make_shared<ResourceResponse>(materialID, [renderer](ResourceResponse& r) {
        const auto* material = std::any_cast<std::shared_ptr<engine::Material>>(&r.GetMaterialRequest());
        if (engine::Renderer* target = renderer.Get()) target->SetSharedMaterial(material ? material->get() : nullptr);
    });
    DeserializeChildren(dataBlocks, response, postInstallActions, optimizedLoad);
}

} // namespace qv
