/*
 * Hashes a bundle's bytes into a content key and turns that key into an archive name, with the
 * hash padded to sixteen hex digits.
 */
#include "avatarclient/bundles/AssetBundleHash.h"

#include <xxhash.h>

#include <cstdio>

namespace qv {

AssetBundleHash AssetBundleHash::Of(std::span<const std::uint8_t> bytes) {
    return {static_cast<std::uint64_t>(XXH64(bytes.data(), bytes.size(), 0)), static_cast<std::uint32_t>(bytes.size())};
}

std::string AssetBundleHash::ArchiveName() const {
    char text[48];
    std::snprintf(text, sizeof text, "bundle-%016llx-%u", static_cast<unsigned long long>(hash), static_cast<unsigned>(length));
    return text;
}

} // namespace qv
