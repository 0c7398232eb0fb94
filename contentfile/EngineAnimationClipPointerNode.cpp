#include "contentfile/EngineAnimationClipPointerNode.h"

#include "contentfile/EngineAnimationClipNode.h"
#include "contentfile/NodeMetadata.h"
#include "contentfile/NodeSearch.h"

namespace qv {

EngineAnimationClipPointerNode::EngineAnimationClipPointerNode(std::string name, QCFResourceType,
                                                               std::uint32_t referenceID)
    : EngineComponentNode(std::move(name), QCFResourceType::ANIMATIONCLIPREFERENCE, referenceID) {}

EngineNodeBase* EngineAnimationClipPointerNode::FindNodeWithID(EngineNodeBase* node, std::uint32_t referenceID) {
    return nodesearch::FindById(node, referenceID);
}

void EngineAnimationClipPointerNode::Deserialize(const QCFDataBlocks& dataBlocks, EngineNodeBase*,
                                                 const ResponsePtr& resourceResponse,
                                                 PostInstallActions& postInstallActions, bool) {
    if (isDeserialized_) return;
    const auto record = GetRecord(dataBlocks);
    const std::uint32_t target = PointerTarget(record.get(), "animation clip pointer");
    const std::string fieldName = nodemeta::Text(ParseMetadata(*record, "animation clip pointer"), "fieldName");
    postInstallActions.push_back([target, fieldName, resourceResponse](EngineNodeBase& root) {
        auto* clipNode = dynamic_cast<EngineAnimationClipNode*>(FindNodeWithID(&root, target));
        if (clipNode) StoreValue(resourceResponse, false, fieldName, clipNode->GetAnimationClip());
    });
    isDeserialized_ = true;
}

} // namespace qv
