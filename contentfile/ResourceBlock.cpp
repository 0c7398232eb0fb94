#include "contentfile/ResourceBlock.h"

#include <stdexcept>
#include <string>

namespace qv {

std::shared_ptr<AssetResource> ResourceBlock::GetResource(std::uint32_t referenceID) const {
    auto it = byId_.find(referenceID);
    return it == byId_.end() ? nullptr : entries_[it->second].second;
}

void ResourceBlock::AddResource(std::uint32_t referenceID, std::shared_ptr<AssetResource> resource) {
    if (!byId_.emplace(referenceID, entries_.size()).second) {
        throw std::invalid_argument("resource id " + std::to_string(referenceID) + " occurs twice in block " +
                                    ToString(resourceType_));
    }
    entries_.emplace_back(referenceID, std::move(resource));
    ++objectCount_;
}

void ResourceBlock::ReplaceResource(std::uint32_t referenceID, std::shared_ptr<AssetResource> resource) {
    auto it = byId_.find(referenceID);
    if (it != byId_.end()) entries_[it->second].second = std::move(resource);
}

void ResourceBlock::Reserve(std::size_t count) {
    entries_.reserve(count);
    byId_.reserve(count);
}

} // namespace qv
