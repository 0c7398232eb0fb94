#include "contentfile/EngineAnimationClipPointerNode.h"

#include "contentfile/EngineAnimationClipNode.h"
#include "contentfile/NodeBytes.h"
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
    const auto* data = record && record->GetResourceData() ? &*record->GetResourceData() : nullptr;
    if (!data || data->size() < 4) Fail("animation clip pointer data shorter than 4 bytes");
    const std::uint32_t target = nodebytes::U32(*data);
    std::string fieldName;
    try {
        fieldName = nodemeta::Text(nodemeta::Parse(*record), "fieldName");
    } catch (const engine::Json::exception& e) {
        Fail(std::string("animation clip pointer metadata is not JSON: ") + e.what());
    }
    postInstallActions.push_back([target, fieldName, resourceResponse](EngineNodeBase& root) {
        auto* clipNode = dynamic_cast<EngineAnimationClipNode*>(FindNodeWithID(&root, target));
        if (clipNode) StoreValue(resourceResponse, false, fieldName, clipNode->GetAnimationClip());
    });
    isDeserialized_ = true;
}

} // namespace qv
