#pragma once
// What identifies a bundle's content: xxHash64 (seed 0) of all its bytes and their count.
#include <cstdint>
#include <span>
#include <string>

namespace qv {

struct AssetBundleHash {
    std::uint64_t hash = 0;
    std::uint32_t length = 0;

    static AssetBundleHash Of(std::span<const std::uint8_t> bytes);
    // "bundle-<hash in hex>-<length>": the name of the archive loaded from these bytes.
    std::string ArchiveName() const;
};

} // namespace qv
