#include "contentfile/AssetResource.h"

namespace qv {

AssetResource::AssetResource(std::uint32_t resourceID, std::uint8_t streamedByte, MetaDataType metaDataType,
                             std::optional<Bytes> metaData, std::optional<Bytes> resourceData,
                             std::uint32_t streamPosition, std::uint32_t streamLength)
    : resourceID_(resourceID),
      streamedByte_(streamedByte),
      metaDataType_(metaDataType),
      metaData_(std::move(metaData)),
      resourceData_(std::move(resourceData)),
      streamPosition_(streamPosition),
      streamLength_(streamLength) {}

} // namespace qv
