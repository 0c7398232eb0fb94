#include "avatarclient/AssetBundleHash.h"

#include <xxhash.h>

namespace qv {

AssetBundleHash AssetBundleHash::Of(std::span<const std::uint8_t> bytes) {
    return {static_cast<std::uint64_t>(XXH64(bytes.data(), bytes.size(), 0)), static_cast<std::uint32_t>(bytes.size())};
}

} // namespace qv
