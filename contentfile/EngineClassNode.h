#pragma once
#include "contentfile/EngineNodeBase.h"

namespace qv {

// A fresh instance of a registered class or value type, filled by its children, into a field or array slot.
// Metadata: field data with a qualified type name.
class EngineClassNode : public EngineComponentNode {
public:
    EngineClassNode(std::string name, QCFResourceType kind, std::uint32_t referenceID);
    void Deserialize(const QCFDataBlocks& dataBlocks, EngineNodeBase* parentNode, const ResponsePtr& resourceResponse,
                     PostInstallActions& postInstallActions, bool optimizedLoad) override;
    const char* NodeClassName() const override { return "EngineClassNode"; }
};

// A new array of a registered element type, filled in order by its children, into a field.
// Metadata: collection data.
class EngineCollectionNode : public EngineComponentNode {
public:
    // Slots a collection may declare beyond the children that can fill them.
    static constexpr std::int64_t MaxEmptySlots = 4096;

    EngineCollectionNode(std::string name, QCFResourceType kind, std::uint32_t referenceID);
    void Deserialize(const QCFDataBlocks& dataBlocks, EngineNodeBase* parentNode, const ResponsePtr& resourceResponse,
                     PostInstallActions& postInstallActions, bool optimizedLoad) override;
    const char* NodeClassName() const override { return "EngineCollectionNode"; }

    // Throws ContentNodeError for a count below 0 or one the children cannot plausibly fill.
    static ArrayPtr MakeArray(const RegisteredType* elementType, std::int32_t count, std::size_t childCount);
};

} // namespace qv
