#pragma once
// A video file shipped with the application, valid while its content still has its listed CRC-32.
#include "content/ContentBase.h"

namespace qv {

class VideoContent : public ContentBase {
public:
    VideoContent(std::string id, FileHandlePtr file, std::uint32_t crc32Checksum, ContentLocation loadLocation);

    bool Validate() const override;
    engine::Json GetJsonRepresentation() const override { return nullptr; }
    ResourceType GetContentType() const override { return ResourceType::Video; }
};

} // namespace qv
