#pragma once
// "marker.json" of the persistent page copy: the build version the copy was made for and the
// CRC-32 of the copy's "build/app.js".
#include "engine/Json.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace qv {

struct UIFileMarker {
    inline static const std::string FILE_NAME = "marker.json";
    // The file whose checksum the marker holds, relative to the page folder.
    inline static const std::string CHECKED_FILE = "build/app.js";

    std::string version;
    std::uint32_t checksum = 0;

    // None when the file is missing or is not a JSON object with a string "version" and an
    // unsigned 32-bit "checksum".
    static std::optional<UIFileMarker> Read(const std::filesystem::path& file);
    // Two-space indentation, "version" then "checksum". Written to a uniquely named ".part" file
    // beside the target and renamed over it; throws on failure, leaving the old marker and no
    // ".part" file.
    void Write(const std::filesystem::path& file) const;
    engine::Json ToJson() const;

    // The checksum of CHECKED_FILE in the folder; none when it is missing.
    static std::optional<std::uint32_t> ChecksumOf(const std::filesystem::path& pageFolder);

    bool operator==(const UIFileMarker&) const = default;
};

} // namespace qv
