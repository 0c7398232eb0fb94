#pragma once
// The awaitable request for one loaded asset bundle: from the in-memory table (by cache key, a
// key-less request by its path), the disk cache, a download or a local file. One request is in
// flight per bundle path; later ones join it. Failures are the request's exception ("response is
// zero", "bundle file not founded : <path>", "invalid asset bundle file", a transfer's error),
// logged as "<message> / <path>". Main thread only.
#include "avatarclient/bundles/AssetBundleRef.h"
#include "avatarclient/bundles/DovinaAssetBundleMetadata.h"
#include "engine/Routine.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace qv {

class DovinaEngineWebRequestPool;

class DovinaAssetBundleRequest : public std::enable_shared_from_this<DovinaAssetBundleRequest> {
public:
    using Metadata = DovinaAssetBundleMetadata;
    using Callback = std::function<void(const std::shared_ptr<AssetBundleRef>&)>;

    static std::shared_ptr<DovinaAssetBundleRequest> Create(const std::string& bundlePath);
    static std::shared_ptr<DovinaAssetBundleRequest> Create(const std::string& bundlePath, const std::string& cacheKey);
    DovinaAssetBundleRequest(const DovinaAssetBundleRequest&) = delete;
    DovinaAssetBundleRequest& operator=(const DovinaAssetBundleRequest&) = delete;

    bool keepWaiting() const { return !isComplete; }
    const std::shared_ptr<AssetBundleRef>& assetBundleRef() const { return _assetBundleRef; }

    // Completion: callbacks run in subscription order; a late one runs at once.
    void OnComplete(const std::shared_ptr<AssetBundleRef>& bundleRef);
    void Subscribe(Callback callback);

    // Synchronous loads for the bundle-asset loader's first attempt (no download, no join).
    static std::shared_ptr<AssetBundleRef> LoadFromCache(const std::string& key);
    static std::shared_ptr<AssetBundleRef> LoadFromFile(const std::string& bundlePath, const std::string& key);

    // Transfers of bundles end after this many seconds.
    static constexpr double kDownloadTimeoutSeconds = 300.0;
    static DovinaEngineWebRequestPool& EngineWebRequestPool();
    static std::unordered_map<std::string, std::shared_ptr<AssetBundleRef>>& AssetBundleCache();
    static std::size_t InFlightCount();
    // Forgets every request in flight and every remembered bundle, as a new process would.
    static void ResetForNewRun();

    std::string bundlePath;
    bool isComplete = false;
    std::optional<std::string> exception;

private:
    DovinaAssetBundleRequest() = default;
    void Start(const std::string& cacheKey);
    void Fail(const std::string& message);
    void Join(const std::shared_ptr<DovinaAssetBundleRequest>& child);
    static engine::Routine LoadAssetBundleWithException(std::shared_ptr<DovinaAssetBundleRequest> request, std::string bundlePath,
                                                        std::string cacheKey);
    static engine::Routine LoadAssetBundle(std::shared_ptr<DovinaAssetBundleRequest> request, std::string bundlePath, std::string cacheKey);
    static std::string TableKey(const std::string& bundlePath, const std::string& cacheKey);

    std::shared_ptr<AssetBundleRef> _assetBundleRef;
    std::string tableKey_;
    std::vector<Callback> _callbacks;
    std::vector<std::shared_ptr<DovinaAssetBundleRequest>> joined_;
};

} // namespace qv
