/*
 * Holds what the loaders share: the transfer time-out, the default cache key, completion from the
 * disk cache, and the wrapper that turns exceptions into observer errors. The base LoadSync tries
 * only the cache; the base LoadAsync just reports an error, so a loader that can stay incomplete
 * has to override it.
 */
#include "avatarclient/requests/DovinaAssetRequestLoaderBase.h"

#include "avatarclient/web/CacheableTextDownloadHandler.h"

#include <exception>

namespace qv {
namespace {
double& Timeout() {
    static double seconds = 30.0;
    return seconds;
}

bool IsTextureType(DovinaAssetRequest::AssetType type) {
    using T = DovinaAssetRequest::AssetType;
    return type == T::Texture || type == T::TextureWithChunk || type == T::HalfTexture || type == T::QuadTexture;
}
} // namespace

double DovinaAssetRequestLoaderBase::WebRequestTimeout() { return Timeout(); }

// Zero, a negative value or NaN restores the 30 seconds.
void DovinaAssetRequestLoaderBase::SetWebRequestTimeout(double seconds) { Timeout() = seconds > 0 ? seconds : 30.0; }

std::string DovinaAssetRequestLoaderBase::DerivedKey(const std::string& text) { return CacheableTextDownloadHandler::GetCacheKey(text); }

std::string DovinaAssetRequestLoaderBase::CacheKey() {
    if (cacheKey.empty()) cacheKey = DerivedKey(assetPath.Path().value_or(""));
    return cacheKey;
}

// True means the load is finished, not that it succeeded: an unreadable cache file also returns
// true, with Exception set and no result.
bool DovinaAssetRequestLoaderBase::CompleteFromCache(const std::string& key) {
    if (!DovinaAssetRequest::ContainsCache(key)) return false;
    try {
        auto bytes = DovinaAssetRequest::LoadCache(key);
        if (!bytes) throw std::runtime_error("cannot read the cache file " + DovinaAssetRequest::GetCachePath(key));
        auto built = RequestResult::FromBytes(std::move(*bytes), assetType, true);
        if (!built->HasAsset() && (IsTextureType(assetType) || assetType == AssetType::Bytes)) {
            // Returning false leaves IsCompleted unset, so the load can go on in LoadAsync. Other
            // types accept a result without an asset.
            DovinaAssetRequest::DeleteCache(key);
            return false;
        }
        result = std::move(built);
    } catch (const std::exception& e) {
        Exception = e.what();
    }
    IsCompleted = true;
    return true;
}

void DovinaAssetRequestLoaderBase::LoadSync() { CompleteFromCache(CacheKey()); }

engine::Routine DovinaAssetRequestLoaderBase::LoadAsync(ObserverPtr observer) {
    observer->Error("Unknown Request");
    co_return;
}

// The loader pointer lives in the routine's frame, which keeps the loader alive until its load has
// ended.
engine::Routine DovinaAssetRequestLoaderBase::LoadAsyncWithException(std::shared_ptr<DovinaAssetRequestLoaderBase> loader, ObserverPtr observer) {
    std::string failure;
    bool failed = false;
    try {
        // Awaited as a named routine: GCC 12 destroys temporaries of a co_await expression twice.
        engine::Routine load = loader->LoadAsync(observer);
        co_await load;
    } catch (const std::exception& e) {
        failed = true;
        failure = e.what();
    } catch (...) {
        failed = true;
        failure = "unknown error";
    }
    // An exception that comes after a cancel is dropped.
    if (failed && !observer->cancelled) observer->Error(failure);
}

} // namespace qv
