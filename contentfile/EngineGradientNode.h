#pragma once
#include "contentfile/EngineNodeBase.h"

namespace qv {

// A colour gradient into a field; its "colorKeys" and "alphaKeys" collection children give the keys.
// Metadata: field data naming a registered gradient type.
class EngineGradientNode : public EngineComponentNode {
public:
    EngineGradientNode(std::string name, QCFResourceType kind, std::uint32_t referenceID);
    void Deserialize(const QCFDataBlocks& dataBlocks, EngineNodeBase* parentNode, const ResponsePtr& resourceResponse,
                     PostInstallActions& postInstallActions, bool optimizedLoad) override;
    const char* NodeClassName() const override { return "EngineGradientNode"; }
};

} // namespace qv
