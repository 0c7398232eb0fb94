/*
 * Numbers the kinds of asset path and gives each one a name. DovinaAssetPath picks the kind while
 * parsing, branches on it later and prints its name in ToString.
 */
#pragma once
#include <cstdint>
#include <string_view>

namespace qv {

enum class DovinaAssetPathType : std::int32_t {
    // The kind of a path made from no text or an empty one; it lies outside the run from 0 to 10.
    Unknown = -1,
    Content = 0,
    StreamingAsset = 1,
    StreamingAssetBundleAsset = 2,
    Remote = 3,
    RemoteAssetBundleAsset = 4,
    Local = 5,
    LocalAssetBundleAsset = 6,
    Resource = 7,
    HostedAssetBundleAsset = 8,
    HostedAsset = 9,
    Cache = 10,
};

constexpr std::string_view DovinaAssetPathTypeName(DovinaAssetPathType type) {
    // Without a default label, compilers that check enum switches can warn when a new kind has no
    // name here.
    switch (type) {
    case DovinaAssetPathType::Unknown: return "Unknown";
    case DovinaAssetPathType::Content: return "Content";
    case DovinaAssetPathType::StreamingAsset: return "StreamingAsset";
    case DovinaAssetPathType::StreamingAssetBundleAsset: return "StreamingAssetBundleAsset";
    case DovinaAssetPathType::Remote: return "Remote";
    case DovinaAssetPathType::RemoteAssetBundleAsset: return "RemoteAssetBundleAsset";
    case DovinaAssetPathType::Local: return "Local";
    case DovinaAssetPathType::LocalAssetBundleAsset: return "LocalAssetBundleAsset";
    case DovinaAssetPathType::Resource: return "Resource";
    case DovinaAssetPathType::HostedAssetBundleAsset: return "HostedAssetBundleAsset";
    case DovinaAssetPathType::HostedAsset: return "HostedAsset";
    case DovinaAssetPathType::Cache: return "Cache";
    }
    // Reached only by a value that is no enumerator, such as a cast integer.
    return {};
}

} // namespace qv
