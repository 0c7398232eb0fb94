/*
 * Fetches light probes through a callback: Deserialize gives its children a response whose handler
 * searches the archive they deliver. Only a weak pointer to the probes is kept, so this node does
 * not prolong their life.
 */
#include "contentfile/EngineLightProbesNode.h"

#include "engine/ArchiveObjects.h"
#include "engine/Log.h"

namespace qv {

EngineLightProbesNode::EngineLightProbesNode(std::string name, QCFResourceType, std::uint32_t referenceID)
    : EngineComponentNode(std::move(name), QCFResourceType::LIGHTPROBES, referenceID) {}

void EngineLightProbesNode::Deserialize(const QCFDataBlocks& dataBlocks, EngineNodeBase*, const ResponsePtr&,
                                        PostInstallActions& postInstallActions, bool optimizedLoad) {
    if (isDeserialized_) return;
    isDeserialized_ = true;
    auto response = std::make_shared<ResourceResponse>(0u, [this](ResourceResponse& r) {
        // The pointer form of any_cast gives null instead of throwing when the request holds
        // another type; then, as with a null archive, lightProbes_ stays empty.
        const auto* archive = std::any_cast<engine::AssetArchivePtr>(&r.GetAssetBundleRequest());
        if (!archive || !*archive) return;
        for (const engine::ArchiveLoadedAsset& asset : engine::ArchiveObjects::LoadAllAssets(**archive)) {
            if (!asset.object) continue;
            if (const auto* lighting = asset.object->GetLightingDataContainer()) {
                lightProbes_ = lighting->LightProbe;
                return;
            }
            engine::Log::Error("Unable to find lightprobe data!");
        }
    });
    DeserializeChildren(dataBlocks, response, postInstallActions, optimizedLoad);
}

} // namespace qv
