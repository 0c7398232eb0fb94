#pragma once
// One resource record of a resource block: id, metadata and payload, or where the payload lies in the file.
#include <cstdint>
#include <optional>
#include <vector>

#include "contentfile/MetaDataType.h"

namespace qv {

class AssetResource {
public:
    using Bytes = std::vector<std::uint8_t>;

    AssetResource() = default;
    AssetResource(std::uint32_t resourceID, std::uint8_t streamedByte, MetaDataType metaDataType,
                  std::optional<Bytes> metaData, std::optional<Bytes> resourceData,
                  std::uint32_t streamPosition, std::uint32_t streamLength);

    std::uint32_t GetResourceID() const { return resourceID_; }
    MetaDataType GetMetaDataType() const { return metaDataType_; }
    // Any non-zero byte counts as streamed; the byte itself is kept so the record can be written back unchanged.
    bool IsStreamed() const { return streamedByte_ != 0; }
    std::uint8_t GetStreamedByte() const { return streamedByte_; }
    // Absolute file offset and size of the payload; 0 and 0 when the record has none.
    std::uint32_t GetStreamPosition() const { return streamPosition_; }
    std::uint32_t GetStreamLength() const { return streamLength_; }
    const std::optional<Bytes>& GetMetaData() const { return metaData_; }
    // Absent when the record has no payload or the payload was left in the file.
    const std::optional<Bytes>& GetResourceData() const { return resourceData_; }

private:
    std::uint32_t resourceID_ = 0;
    std::uint8_t streamedByte_ = 0;
    MetaDataType metaDataType_ = MetaDataType::UNKOWN;
    std::optional<Bytes> metaData_;
    std::optional<Bytes> resourceData_;
    std::uint32_t streamPosition_ = 0;
    std::uint32_t streamLength_ = 0;
};

} // namespace qv
