/*
 * Tells what kind of file a capture left and deletes it, looking at the disk on each call, so a
 * file that has gone reads as "none".
 */
#include "render/FileContainer.h"

#include "engine/Log.h"

#include <filesystem>
#include <system_error>

namespace qv {

namespace {

bool FileExists(const std::string& path) {
    if (path.empty()) return false;
    std::error_code ec;
    // A path that cannot be examined counts as absent, and so does a folder, which Delete
    // therefore passes by.
    return std::filesystem::is_regular_file(path, ec);
}

} // namespace

std::string FileContainer::GetAssetType() const {
    if (!FileExists(filePath)) return "none";
    return std::filesystem::path(filePath).extension().string();
}

std::string FileContainer::GetMimeType() const {
    const std::string type = GetAssetType();
    if (type == ".png") return "image/png";
    if (type == ".jpg") return "image/jpeg";
    if (type == ".mp4") return "video/mp4";
    if (type == ".mkv") return "video/x-matroska";
    if (type == ".gif") return "image/gif";
    return "application/octet-stream";
}

void FileContainer::Delete() {
    if (!FileExists(filePath)) return;
    std::error_code ec;
    // remove also returns false, without an error, when the file vanished after the check; that is
    // not logged.
    if (!std::filesystem::remove(filePath, ec) && ec) {
        engine::Log::Error("Unable to delete temporary capture file: " + filePath + " reason: " + ec.message());
    }
}

} // namespace qv
