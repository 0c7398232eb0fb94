#include "contentfile/NodeBlock.h"

#include <vector>

#include "contentfile/NodeFactory.h"

namespace qv {

// Without recursion: trees read from files may be deep. A record that makes no node takes its subtree with it.
NodePtr NodeBlock::RecreateNodeGraph(const NodeFactory& nodeFactory) const {
    if (!root_) return nullptr;
    auto make = [&](const NodeResource& record) -> NodePtr {
        if (!HasAnyFlag(record.GetResourceType(), loadFlags_)) return nullptr;
        return nodeFactory.CreateNodeImplementation(record.GetNodeName(), record.GetResourceType(),
                                                    record.GetReferenceID());
    };
    NodePtr top = make(*root_);
    if (!top) return nullptr;
    struct Item {
        const NodeResource* record;
        EngineNodeBase* node;
    };
    std::vector<Item> stack{{root_.get(), top.get()}};
    while (!stack.empty()) {
        const Item item = stack.back();
        stack.pop_back();
        const auto& children = item.record->ChildNodes();
        std::vector<Item> made;
        for (const auto& child : children) {
            NodePtr node = make(*child);
            if (!node) continue;
            EngineNodeBase* raw = node.get();
            item.node->AddChildNode(std::move(node));
            made.push_back({child.get(), raw});
        }
        for (auto it = made.rbegin(); it != made.rend(); ++it) stack.push_back(*it);
    }
    return top;
}

} // namespace qv
