#include "avatarclient/DovinaAssetRequestAssetBundleAssetLoader.h"

namespace qv {

std::string DovinaAssetRequestAssetBundleAssetLoader::CacheKey() {
    if (!cacheKey.empty()) return cacheKey;
    if (assetPath.CacheKey() && !assetPath.CacheKey()->empty()) return cacheKey = *assetPath.CacheKey();
    return cacheKey = assetPath.AssetBundle().value_or("");
}

void DovinaAssetRequestAssetBundleAssetLoader::LoadSync() {}

engine::Routine DovinaAssetRequestAssetBundleAssetLoader::LoadAsync(ObserverPtr observer) {
    observer->Error("[LoadAsync] asset bundle can't load");
    co_return;
}

} // namespace qv
