#pragma once
// The node tree of a container and the load flags it was read with.
#include <memory>

#include "contentfile/DataBlockBase.h"
#include "contentfile/NodeResource.h"
#include "contentfile/QCFResourceType.h"

namespace qv {

class EngineNodeBase;
class NodeFactory;

class NodeBlock : public DataBlockBase {
public:
    explicit NodeBlock(QCFResourceType loadFlags) : loadFlags_(loadFlags) {}

    QCFResourceType GetLoadFlags() const { return loadFlags_; }
    // Null before a tree was read.
    const NodeResource* GetRoot() const { return root_.get(); }
    void SetRoot(std::unique_ptr<NodeResource> root) { root_ = std::move(root); }
    // The typed node tree of the records whose kinds are in the load flags; null when the root record's kind
    // is not, or the factory makes no node for it.
    std::unique_ptr<EngineNodeBase> RecreateNodeGraph(const NodeFactory& nodeFactory) const;

private:
    QCFResourceType loadFlags_;
    std::unique_ptr<NodeResource> root_;
};

} // namespace qv
