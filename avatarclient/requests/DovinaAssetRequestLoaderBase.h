#pragma once
// A loader serves one request: a synchronous attempt (disk cache, in-memory table) made once by
// CreateLoader, and otherwise a routine that reports exactly one value or one error.
#include "avatarclient/metadata/DovinaAssetPath.h"
#include "avatarclient/requests/DovinaAssetRequest.h"
#include "avatarclient/requests/DovinaAssetRequestObserver.h"
#include "engine/Routine.h"

#include <memory>
#include <optional>
#include <string>

namespace qv {

class DovinaAssetRequestLoaderBase {
public:
    using AssetType = DovinaAssetRequest::AssetType;
    using Result = DovinaAssetRequest::Result;
    using RequestResult = DovinaAssetRequest::RequestResult;
    using ObserverPtr = std::shared_ptr<DovinaAssetRequestObserver>;

    virtual ~DovinaAssetRequestLoaderBase() = default;

    // The disk-cache key; derived from the path part when none was given, and then kept.
    virtual std::string CacheKey();
    virtual void LoadSync();
    virtual engine::Routine LoadAsync(ObserverPtr observer);
    // Runs LoadAsync and reports an error it raises as the stream's error.
    static engine::Routine LoadAsyncWithException(std::shared_ptr<DovinaAssetRequestLoaderBase> loader, ObserverPtr observer);

    // Every transfer of the kit ends after this many seconds (30).
    static double WebRequestTimeout();
    static void SetWebRequestTimeout(double seconds);
    // The largest file the kit reads or takes from a transfer.
    static constexpr std::size_t kMaxAssetBytes = 256u * 1024u * 1024u;

    bool IsCompleted = false;
    Result result;
    std::optional<std::string> Exception;
    DovinaAssetPath assetPath;
    std::string cacheKey;
    AssetType assetType = AssetType::Bytes;

protected:
    // Completes from the disk-cache file of the key. A file whose bytes do not make an asset is
    // deleted (and the load goes on as if it were absent): failed data is never served again.
    bool CompleteFromCache(const std::string& key);
    static std::string DerivedKey(const std::string& text);
};

} // namespace qv
