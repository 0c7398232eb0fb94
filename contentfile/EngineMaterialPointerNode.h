#pragma once
#include "contentfile/EngineNodeBase.h"

namespace qv {

// Hands its parent the material of another material node of the same tree.
// Record data: the target's reference id (little-endian uint32).
class EngineMaterialPointerNode : public EngineComponentNode {
public:
    EngineMaterialPointerNode(std::string name, QCFResourceType kind, std::uint32_t referenceID);
    void Deserialize(const QCFDataBlocks& dataBlocks, EngineNodeBase* parentNode, const ResponsePtr& resourceResponse,
                     PostInstallActions& postInstallActions, bool optimizedLoad) override;
    const char* NodeClassName() const override { return "EngineMaterialPointerNode"; }

    // Depth first, a node before its children; null when no node has the id.
    static EngineNodeBase* FindNodeWithID(EngineNodeBase* node, std::uint32_t referenceID);
};

} // namespace qv
