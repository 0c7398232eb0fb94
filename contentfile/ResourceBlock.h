#pragma once
// All records of one resource kind, keyed by reference id, in file order.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "contentfile/AssetResource.h"
#include "contentfile/DataBlockBase.h"
#include "contentfile/QCFResourceType.h"

namespace qv {

class ResourceBlock : public DataBlockBase {
public:
    using Entry = std::pair<std::uint32_t, std::shared_ptr<AssetResource>>;

    ResourceBlock(QCFResourceType resourceType, bool streamResources)
        : resourceType_(resourceType), streamResources_(streamResources) {}

    QCFResourceType GetResourceType() const { return resourceType_; }
    bool StreamResources() const { return streamResources_; }

    // Null when the block holds no record under the id.
    std::shared_ptr<AssetResource> GetResource(std::uint32_t referenceID) const;
    // Throws std::invalid_argument when the id is already taken.
    void AddResource(std::uint32_t referenceID, std::shared_ptr<AssetResource> resource);
    // Does nothing when the block holds no record under the id.
    void ReplaceResource(std::uint32_t referenceID, std::shared_ptr<AssetResource> resource);
    bool Contains(std::uint32_t referenceID) const { return byId_.count(referenceID) != 0; }

    const std::vector<Entry>& Resources() const { return entries_; }
    void Reserve(std::size_t count);

private:
    QCFResourceType resourceType_;
    bool streamResources_;
    std::vector<Entry> entries_;
    std::unordered_map<std::uint32_t, std::size_t> byId_;
};

} // namespace qv
