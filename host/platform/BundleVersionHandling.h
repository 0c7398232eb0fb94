#pragma once
// Build-pipeline steps for content files: the version stamp and the checksum file name.
#include "host/platform/EngineVersion.h"

#include <filesystem>
#include <optional>
#include <string_view>

namespace engine {
class Object;
}

namespace qv {

class BundleVersionHandling {
public:
    // The version text of our engine layer, stamped into every exported content file.
    static constexpr std::string_view ENGINE_VERSION_TEXT = "1.0.0";
    static constexpr int WAIT_ATTEMPTS = 6;
    static constexpr int WAIT_MILLISECONDS = 50;

    static EngineVersion ParseEngineVersion(std::string_view text);

    // Replaces any BundleVersion on the object by one with the engine version and the local time.
    static void AddVersionInfo(engine::Object& object);

    // Renames the file to <base>.<crc32 in decimal><ext> in the same folder. The new file is
    // written first; then the source and older checksum variants of the same file
    // (<base>.<digits><ext>) are deleted, and nothing else. Waits briefly for a file that does not
    // exist yet and gives up silently. Blocking: run it on a worker thread. Returns the new path,
    // or nullopt when it gave up or failed (logged).
    static std::optional<std::filesystem::path> AddChecksum(const std::filesystem::path& path);
};

} // namespace qv
