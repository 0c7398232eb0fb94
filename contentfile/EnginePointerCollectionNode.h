#pragma once
#include "contentfile/EngineNodeBase.h"

namespace qv {

// An array of the transforms of other nodes of the tree, into a field. Filled after the whole tree is
// deserialized, so that its targets may come later in the file. Metadata: collection data with item ids.
class EnginePointerCollectionNode : public EngineComponentNode {
public:
    EnginePointerCollectionNode(std::string name, QCFResourceType kind, std::uint32_t referenceID);
    void Deserialize(const QCFDataBlocks& dataBlocks, EngineNodeBase* parentNode, const ResponsePtr& resourceResponse,
                     PostInstallActions& postInstallActions, bool optimizedLoad) override;
    const char* NodeClassName() const override { return "EnginePointerCollectionNode"; }

    // Entries of the map whose id is that of `node` or of a node below it through OBJECT, ROOT and TRANSFORM
    // nodes become those nodes; a later node with the same id replaces an earlier one.
    static void PopulateReferencedNodes(ResourceResponse::ReferencedNodes& referencedNodes, EngineNodeBase* node);

private:
    void Install(const QCFDataBlocks& dataBlocks, const ResponsePtr& resourceResponse,
                 PostInstallActions& postInstallActions, bool optimizedLoad);
    EngineNodeBase* keptParent_ = nullptr;
};

} // namespace qv
