#pragma once
#include <cstdint>
#include <vector>

#include "contentfile/EngineNodeBase.h"

namespace qv::nodesearch {

// Depth first, a node before its children: the first node with the reference id, whatever its kind.
inline EngineNodeBase* FindById(EngineNodeBase* node, std::uint32_t referenceID) {
    if (!node) return nullptr;
    std::vector<EngineNodeBase*> stack{node};
    while (!stack.empty()) {
        EngineNodeBase* n = stack.back();
        stack.pop_back();
        if (n->GetReferenceID() == referenceID) return n;
        const auto& children = n->ChildNodes();
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(it->get());
    }
    return nullptr;
}

} // namespace qv::nodesearch
