/*
 * Resolves a reference id to a material node elsewhere in the tree and answers the parent's
 * response with that node's material, which both then share.
 */
#include "contentfile/EngineMaterialPointerNode.h"

#include "contentfile/EngineMaterialNode.h"
#include "contentfile/NodeSearch.h"

namespace qv {

EngineMaterialPointerNode::EngineMaterialPointerNode(std::string name, QCFResourceType, std::uint32_t referenceID)
    : EngineComponentNode(std::move(name), QCFResourceType::MATERIALPOINTER, referenceID) {}

EngineNodeBase* EngineMaterialPointerNode::FindNodeWithID(EngineNodeBase* node, std::uint32_t referenceID) {
    return nodesearch::FindById(node, referenceID);
}

void EngineMaterialPointerNode::Deserialize(const QCFDataBlocks& dataBlocks, EngineNodeBase* parentNode,
                                            const ResponsePtr& resourceResponse, PostInstallActions&, bool) {
    // The temporary shared pointer keeps the record alive until PointerTarget has returned the id
    // by value.
    const std::uint32_t target = PointerTarget(GetRecord(dataBlocks).get(), "material pointer");
    isDeserialized_ = true;

    // The cast gives null both for an unknown id and for a node of another kind.
    auto* found = dynamic_cast<EngineMaterialNode*>(FindNodeWithID(TopOf(parentNode ? parentNode : this), target));
    if (!found || !resourceResponse) return;
    // A target later in the tree has no material yet: the parent then gets none.
    if (ResourceResponse* answer = resourceResponse->CanHandle(target)) answer->HandleMaterialResponse(found->GetMaterial());
}

} // namespace qv
