#pragma once
// Equality and a hash code over both fields of an AssetBundleHash.
#include "avatarclient/bundles/AssetBundleHash.h"

#include <cstddef>

namespace qv {

struct AssetBundleHashComparer {
    bool operator()(const AssetBundleHash& a, const AssetBundleHash& b) const noexcept {
        return a.hash == b.hash && a.length == b.length;
    }
    std::size_t operator()(const AssetBundleHash& h) const noexcept {
        return static_cast<std::size_t>(h.hash ^ (static_cast<std::uint64_t>(h.length) * 0x9E3779B97F4A7C15ull));
    }
};

} // namespace qv
