#pragma once
#include "contentfile/EngineNodeBase.h"

namespace qv {

// Stores the clip of an animation clip node elsewhere in the tree under its "fieldName", once the whole
// tree exists. Record data: the target's reference id (little-endian uint32).
class EngineAnimationClipPointerNode : public EngineComponentNode {
public:
    EngineAnimationClipPointerNode(std::string name, QCFResourceType kind, std::uint32_t referenceID);
    void Deserialize(const QCFDataBlocks& dataBlocks, EngineNodeBase* parentNode, const ResponsePtr& resourceResponse,
                     PostInstallActions& postInstallActions, bool optimizedLoad) override;
    const char* NodeClassName() const override { return "EngineAnimationClipPointerNode"; }

    static EngineNodeBase* FindNodeWithID(EngineNodeBase* node, std::uint32_t referenceID);
};

} // namespace qv
