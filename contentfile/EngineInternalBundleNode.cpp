/*
 * Carries an archive from the node's record to whoever asked for it: Deserialize reads the record,
 * compares its platform with the running one, loads the bytes and passes the archive to the
 * response. The node keeps its own pointer until Destroy.
 */
#include "contentfile/EngineInternalBundleNode.h"

#include <span>

#include "contentfile/NodeMetadata.h"

namespace qv {

EngineInternalBundleNode::EngineInternalBundleNode(std::string name, QCFResourceType, std::uint32_t referenceID)
    : EngineComponentNode(std::move(name), QCFResourceType::INTERNALBUNDLE, referenceID) {}

const std::string& EngineInternalBundleNode::CurrentPlatform() {
    static const std::string platform = "standalone";
    return platform;
}

void EngineInternalBundleNode::Deserialize(const QCFDataBlocks& dataBlocks, EngineNodeBase*,
                                           const ResponsePtr& resourceResponse, PostInstallActions&, bool) {
    if (isDeserialized_) return;
    isDeserialized_ = true;
    const auto record = GetRecord(dataBlocks);
    if (!record) return;
    const engine::Json meta = ParseMetadata(*record, "internal bundle");
    // A record for another platform ends here without an error: "ios" against "standalone" leaves
    // internalBundle_ null and the response unanswered.
    if (nodemeta::Text(meta, "platform") != CurrentPlatform()) return;
    const auto& data = record->GetResourceData();
    const std::span<const std::uint8_t> bytes = data ? std::span<const std::uint8_t>(*data) : std::span<const std::uint8_t>();
    std::string error;
    internalBundle_ = engine::AssetArchive::TryLoadFromMemory(bytes, "internal bundle #" + std::to_string(referenceID_), &error);
    if (!internalBundle_) Fail("the internal bundle cannot be loaded: " + error);
    if (resourceResponse) resourceResponse->HandleAssetBundleResponse(internalBundle_);
}

void EngineInternalBundleNode::Destroy(bool editorMode) {
    EngineNodeBase::Destroy(editorMode);
    // The children are destroyed before the archive is unloaded. Resetting the pointer afterwards
    // keeps a second Destroy from unloading again.
    if (internalBundle_) internalBundle_->Unload(true);
    internalBundle_.reset();
}

} // namespace qv
