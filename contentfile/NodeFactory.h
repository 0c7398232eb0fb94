#pragma once
// Makes the typed node of a node record. Custom creators, keyed by kind, win over the built-in table.
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "contentfile/EngineNodeBase.h"

namespace qv {

class NodeFactory {
public:
    using Creator = std::function<NodePtr(const std::string& name, QCFResourceType kind, std::uint32_t referenceID)>;

    NodeFactory() = default;
    explicit NodeFactory(std::map<QCFResourceType, Creator> customCreators) : customCreators_(std::move(customCreators)) {}

    // None for NODE, INDEX, ANIMATIONLOADER and anything that is not one kind bit.
    NodePtr CreateNodeImplementation(const std::string& name, QCFResourceType kind, std::uint32_t referenceID) const;

private:
    std::map<QCFResourceType, Creator> customCreators_;
};

// A node of a kind this build cannot make yet: it logs once and deserializes nothing, its subtree included.
class EngineUnsupportedNode : public EngineComponentNode {
public:
    EngineUnsupportedNode(std::string name, QCFResourceType kind, std::uint32_t referenceID);
    void Deserialize(const QCFDataBlocks& dataBlocks, EngineNodeBase* parentNode, const ResponsePtr& resourceResponse,
                     PostInstallActions& postInstallActions, bool optimizedLoad) override;
    const char* NodeClassName() const override { return "EngineUnsupportedNode"; }
};

} // namespace qv
