/*
 * Adds and finds blocks by exact key; Add looks the key up first, so a duplicate throws before the
 * list changes.
 */
#include "contentfile/QCFDataBlocks.h"

#include <stdexcept>

namespace qv {

void QCFDataBlocks::Add(QCFResourceType key, std::shared_ptr<DataBlockBase> block) {
    if (Contains(key)) throw std::invalid_argument("block " + ToString(key) + " occurs twice");
    entries_.emplace_back(key, std::move(block));
}

std::shared_ptr<DataBlockBase> QCFDataBlocks::Get(QCFResourceType key) const {
    for (const auto& [k, block] : entries_) {
        if (k == key) return block;
    }
    return nullptr;
}

} // namespace qv
