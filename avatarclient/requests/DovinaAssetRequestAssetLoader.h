#pragma once
// Files: remote addresses (through the asset-file pool, cached on disk) and local files (read
// directly, never cached). Hosted and streaming files derive from it.
#include "avatarclient/requests/DovinaAssetRequestLoaderBase.h"
#include "avatarclient/web/DovinaEngineWebRequestPool.h"

namespace qv {

class DovinaAssetRequestAssetLoader : public DovinaAssetRequestLoaderBase {
public:
    std::string CacheKey() override;
    void LoadSync() override;
    engine::Routine LoadAsync(ObserverPtr observer) override;
    // The address or file to read.
    virtual std::string AssetPath();

    static DovinaEngineWebRequestPool& EngineWebRequestPool();
    // Downloads (http and https only) or reads ("file://" or a plain path) and reports the result.
    // Only bytes that made an asset are stored in the disk cache, and only for downloads.
    static engine::Routine LoadRemoteAssetAsync(std::string address, std::string cacheKey, AssetType assetType, ObserverPtr observer);
    // Reports the result built from the bytes, or the error; true when it made an asset.
    static bool Report(std::vector<std::uint8_t> bytes, AssetType assetType, const ObserverPtr& observer);
};

} // namespace qv
