#pragma once
#include "contentfile/EngineNodeBase.h"

namespace qv {

// Skin weight tables into a field, read straight from the content file at the record's stream position.
// Metadata: JSON "fieldName" and "weightCount"; data (streamed): tables as an int32 length and that many bytes.
class EngineWeightNode : public EngineComponentNode {
public:
    EngineWeightNode(std::string name, QCFResourceType kind, std::uint32_t referenceID);
    void Deserialize(const QCFDataBlocks& dataBlocks, EngineNodeBase* parentNode, const ResponsePtr& resourceResponse,
                     PostInstallActions& postInstallActions, bool optimizedLoad) override;
    // Drops the node's weights; the children are not destroyed.
    void Destroy(bool) override { weights_.clear(); }
    const char* NodeClassName() const override { return "EngineWeightNode"; }

private:
    std::vector<WeightTable> weights_;  // stays empty: the tables belong to the field that receives them
};

} // namespace qv
