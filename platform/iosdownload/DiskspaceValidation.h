#pragma once
// Free space where downloads are saved.
#include <cstdint>
#include <filesystem>

namespace qv {

class DiskspaceValidation {
public:
    // Bytes free to this user in the persistent data folder; 0 when it cannot be asked.
    static std::int64_t GetAvailibleDiskSpace();
    // The same for any folder.
    static std::int64_t FreeSpaceOf(const std::filesystem::path& folder);
};

} // namespace qv
