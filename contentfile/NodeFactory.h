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

} // namespace qv
