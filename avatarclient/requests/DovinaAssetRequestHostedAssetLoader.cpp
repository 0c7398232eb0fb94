/*
 * Maps the id in the bundle part to an asset-server address and uses the same id as the cache key;
 * the base class does the loading.
 */
#include "avatarclient/requests/DovinaAssetRequestHostedAssetLoader.h"

#include "avatarclient/web/DovinaService.h"

namespace qv {

std::string DovinaAssetRequestHostedAssetLoader::CacheKey() {
    if (!cacheKey.empty()) return cacheKey;
    return cacheKey = assetPath.AssetBundle().value_or("");
}

std::string DovinaAssetRequestHostedAssetLoader::AssetPath() { return DovinaService::GetAssetURL(assetPath.AssetBundle().value_or("")); }

engine::Routine DovinaAssetRequestHostedAssetLoader::LoadAsync(ObserverPtr observer) {
    // Without an asset host the address would read as a local file.
    if (!DovinaAssetRequest::ContainsCache(CacheKey()) && AssetPath().empty()) {
        observer->Error(DovinaService::kNotConfigured);
        co_return;
    }
    engine::Routine load = DovinaAssetRequestAssetLoader::LoadAsync(observer);
    co_await load;
}

} // namespace qv
