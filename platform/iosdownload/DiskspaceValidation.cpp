/*
 * Asks the file system through statvfs how many bytes an ordinary user may still write under a
 * folder.
 */
#include "platform/iosdownload/DiskspaceValidation.h"

#include "engine/Log.h"
#include "host/files/FilePaths.h"

#include <cerrno>
#include <cstring>
#include <limits>
#include <sys/statvfs.h>

namespace qv {

std::int64_t DiskspaceValidation::FreeSpaceOf(const std::filesystem::path& folder) {
    struct statvfs info {};
    if (::statvfs(folder.c_str(), &info) != 0) {
        engine::Log::Warning("DiskspaceValidation: cannot ask " + folder.string() + ": " + std::strerror(errno));
        return 0;
    }
    // The block count is widened before the multiplication: 20,000,000 blocks of 4,096 bytes are
    // 81,920,000,000, too much for 32 bits.
    const unsigned long long bytes = static_cast<unsigned long long>(info.f_bavail) * info.f_frsize;
    constexpr auto most = static_cast<unsigned long long>(std::numeric_limits<std::int64_t>::max());
    // A larger count cast without the cap would turn negative.
    return static_cast<std::int64_t>(bytes > most ? most : bytes);
}

std::int64_t DiskspaceValidation::GetAvailibleDiskSpace() { return FreeSpaceOf(FilePaths::PersistentDataPath()); }

} // namespace qv
