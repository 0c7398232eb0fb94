#pragma once
// The block dictionary of a loaded container: key -> block, in the order the blocks were added.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "contentfile/DataBlockBase.h"
#include "contentfile/IndexBlock.h"
#include "contentfile/NodeBlock.h"
#include "contentfile/QCFResourceType.h"
#include "contentfile/ResourceBlock.h"

namespace qv {

class QCFDataBlocks {
public:
    using Entry = std::pair<QCFResourceType, std::shared_ptr<DataBlockBase>>;

    // Throws std::invalid_argument when the key is already taken.
    void Add(QCFResourceType key, std::shared_ptr<DataBlockBase> block);
    bool Contains(QCFResourceType key) const { return Get(key) != nullptr; }
    std::shared_ptr<DataBlockBase> Get(QCFResourceType key) const;

    // Typed look-ups; null when absent.
    std::shared_ptr<ResourceBlock> GetResourceBlock(QCFResourceType key) const {
        return std::dynamic_pointer_cast<ResourceBlock>(Get(key));
    }
    std::shared_ptr<NodeBlock> GetNodeBlock() const {
        return std::dynamic_pointer_cast<NodeBlock>(Get(QCFResourceType::NODE));
    }
    std::shared_ptr<IndexBlock> GetIndexBlock() const {
        return std::dynamic_pointer_cast<IndexBlock>(Get(QCFResourceType::INDEX));
    }

    std::size_t Size() const { return entries_.size(); }
    bool Empty() const { return entries_.empty(); }
    void Clear() { entries_.clear(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

private:
    std::vector<Entry> entries_;  // a handful of blocks: a linear search is enough
};

} // namespace qv
