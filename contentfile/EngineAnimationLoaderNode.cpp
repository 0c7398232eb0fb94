#include "contentfile/EngineAnimationLoaderNode.h"

#include "engine/ArchiveObjects.h"
#include "engine/Log.h"

namespace qv {

EngineAnimationLoaderNode::EngineAnimationLoaderNode(std::string name, QCFResourceType, std::uint32_t referenceID)
    : EngineComponentNode(std::move(name), QCFResourceType::ANIMATIONLOADER, referenceID) {}

void EngineAnimationLoaderNode::Deserialize(const QCFDataBlocks& dataBlocks, EngineNodeBase*,
                                            const ResponsePtr& resourceResponse, PostInstallActions& postInstallActions,
                                            bool optimizedLoad) {
    if (isDeserialized_) return;
    isDeserialized_ = true;
    ResponsePtr own = resourceResponse;
    auto response = std::make_shared<ResourceResponse>(0u, [own](ResourceResponse& r) {
        const auto* archive = std::any_cast<engine::AssetArchivePtr>(&r.GetAssetBundleRequest());
        if (!archive || !*archive) return;
        for (const engine::ArchiveLoadedAsset& asset : engine::ArchiveObjects::LoadAllAssets(**archive)) {
            if (!asset.clip) continue;
            StoreValue(own, false, "animationClip", asset.clip);
            engine::Log::Info("AnimationClips are loaded from bundles.........................");
            return;
        }
        engine::Log::Info("There is no clip in bundle");
    });
    DeserializeChildren(dataBlocks, response, postInstallActions, optimizedLoad);
}

} // namespace qv
