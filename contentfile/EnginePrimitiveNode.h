#pragma once
#include "contentfile/EngineNodeBase.h"

namespace qv {

// A text, number, boolean or byte buffer into a field or the current array slot. Metadata: field data;
// data: the value's bytes.
class EnginePrimitiveNode : public EngineComponentNode {
public:
    EnginePrimitiveNode(std::string name, QCFResourceType kind, std::uint32_t referenceID);
    void Deserialize(const QCFDataBlocks& dataBlocks, EngineNodeBase* parentNode, const ResponsePtr& resourceResponse,
                     PostInstallActions& postInstallActions, bool optimizedLoad) override;
    const char* NodeClassName() const override { return "EnginePrimitiveNode"; }

    // The value the data stands for; no value for UNKNOWN and unknown kinds. Throws ContentNodeError when the
    // data is too short for the kind.
    static std::any MakeValue(std::int32_t fieldType, const std::vector<std::uint8_t>& data);
};

} // namespace qv
