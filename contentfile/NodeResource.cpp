/*
 * Owns the records of a node tree and releases them with an explicit work list.
 */
#include "contentfile/NodeResource.h"

namespace qv {

NodeResource::~NodeResource() {
    std::vector<std::unique_ptr<NodeResource>> pending = std::move(childNodes_);
    while (!pending.empty()) {
        std::unique_ptr<NodeResource> node = std::move(pending.back());
        pending.pop_back();
        // Emptied of its children first, the node's own destructor finds nothing to walk, so call
        // depth stays constant.
        for (auto& child : node->childNodes_) pending.push_back(std::move(child));
        node->childNodes_.clear();
    }
}

NodeResource& NodeResource::AddChild(std::unique_ptr<NodeResource> child) {
    childNodes_.push_back(std::move(child));
    // The reference survives later additions, because vector growth moves the pointers and not the
    // records.
    return *childNodes_.back();
}

} // namespace qv
