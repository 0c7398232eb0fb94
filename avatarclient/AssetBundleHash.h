#pragma once
// What identifies a bundle's content: xxHash64 (seed 0) of all its bytes and their count.
#include <cstdint>
#include <span>

namespace qv {

struct AssetBundleHash {
    std::uint64_t hash = 0;
    std::uint32_t length = 0;

    static AssetBundleHash Of(std::span<const std::uint8_t> bytes);
};

} // namespace qv
