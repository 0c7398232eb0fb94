/*
 * Fills in a video's content record and validates the file by comparing its streamed CRC-32 with
 * the listed one.
 */
#include "content/VideoContent.h"

#include "engine/Log.h"
#include "host/helpers/CRC32.h"

namespace qv {

VideoContent::VideoContent(std::string id, FileHandlePtr file, std::uint32_t crc32Checksum, ContentLocation loadLocation)
    : ContentBase(std::move(file), loadLocation) {
    ID = std::move(id);
    CRC32Checksum = crc32Checksum;
    Type = ResourceType::Video;
}

bool VideoContent::Validate() const {
    if (!FilePath || !FilePath->Exists()) return false;
    try {
        return CRC32::CalculateStreamedCRC32(*FilePath) == CRC32Checksum;
    } catch (const std::exception& e) {
        // A standard exception while reading is logged and counts as invalid, so callers get only
        // true or false.
        engine::Log::Error(e.what());
        return false;
    }
}

} // namespace qv
