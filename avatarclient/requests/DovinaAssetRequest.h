#pragma once
// The awaitable request for one avatar asset and its reference-counted result. One request is in
// flight per path and asset type; later equal requests subscribe to it and each holds its own
// reference to the shared result. Loads try a synchronous road first (disk cache, in-memory table)
// and otherwise run a loader routine stepped by DovinaRoutineRunner once per frame. Failures are
// the request's error, logged as "[ASSET_ERROR] " warnings, never thrown. Main thread only.
#include "avatarclient/metadata/DovinaAssetPath.h"
#include "avatarclient/requests/DovinaEngineAsset.h"
#include "avatarclient/requests/IDovinaDisposableAsset.h"
#include "avatarclient/requests/IDovinaPreloadAsset.h"
#include "engine/HandleTable.h"
#include "engine/Ref.h"
#include "engine/Routine.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

namespace engine {
class Object;
class Texture;
}

namespace qv {

class AssetBundleRef;
class DovinaAssetRequestLoaderBase;
class DovinaTextureWithChunk;
class IDovinaAssetCacheHandler;

class DovinaAssetRequest : public std::enable_shared_from_this<DovinaAssetRequest> {
public:
    enum class AssetType : std::int32_t {
        Bytes = 0,
        TextureWithChunk = 1,
        Texture = 2,
        HalfTexture = 3,
        QuadTexture = 4,
        TemplateObject = 5,
        Animation = 6,
        Eye = 7,
        MakeupSet = 8,
        BaseModel = 9,
    };
    using TextureWithChunk = DovinaTextureWithChunk;

    struct RequestResult {
        using Asset = std::variant<std::monostate, DovinaEngineAsset, std::vector<std::uint8_t>, std::shared_ptr<IDovinaDisposableAsset>>;
        Asset asset;
        // The bundle the asset came from: it owns the asset, and a last release gives it back.
        std::shared_ptr<AssetBundleRef> assetBundle;
        bool CanRelease = true;
        std::int32_t referenceCount = 1;
        std::vector<std::function<void()>> Destroy;
        // A texture this result made and destroys on its last release (asset.texture points to it).
        std::shared_ptr<engine::Texture> ownedTexture;

        RequestResult() = default;
        RequestResult(Asset value, bool canRelease) : asset(std::move(value)), CanRelease(canRelease) {}
        RequestResult(Asset value, std::shared_ptr<AssetBundleRef> bundle, bool canRelease)
            : asset(std::move(value)), assetBundle(std::move(bundle)), CanRelease(canRelease) {}
        RequestResult(const RequestResult&) = delete;
        RequestResult& operator=(const RequestResult&) = delete;

        // Builds the asset from downloaded or cached bytes for the type: textures are decoded (an
        // undecodable image gives no asset), half and quarter textures scaled on the device, the
        // "rect"/"mode" chunks wrapped; other types keep the bytes. Throws what a custom decoder
        // or the scaling throws.
        static std::shared_ptr<RequestResult> FromBytes(std::vector<std::uint8_t> bytes, AssetType type, bool canRelease);
        // Takes ownership of a texture.
        static std::shared_ptr<RequestResult> FromTexture(std::unique_ptr<engine::Texture> texture, bool canRelease);

        void AddRef() { ++referenceCount; }
        // One holder less; the last one raises Destroy and destroys or disposes the asset.
        void SafeRelease();

        const DovinaEngineAsset* EngineAsset() const { return std::get_if<DovinaEngineAsset>(&asset); }
        const std::vector<std::uint8_t>* Bytes() const { return std::get_if<std::vector<std::uint8_t>>(&asset); }
        engine::Texture* GetTexture() const;
        const DovinaTextureWithChunk* GetTextureWithChunk() const;
        bool HasAsset() const;
        // The template object when the asset is one and still alive.
        engine::Object* LiveObject() const {
            const auto* engineAsset = EngineAsset();
            return engineAsset ? engineAsset->object.Get() : nullptr;
        }
    };
    using Result = std::shared_ptr<RequestResult>;
    using PreloadFactory = std::function<std::shared_ptr<IDovinaPreloadAsset>(engine::Object&)>;
    using CustomTextureLoader = std::function<std::unique_ptr<engine::Texture>(RequestResult&, std::span<const std::uint8_t>)>;

    // Parses the text (a malformed query throws DovinaAssetPath::ParseError, and no request is made).
    static std::shared_ptr<DovinaAssetRequest> Create(const std::string& path, AssetType type);
    static std::shared_ptr<DovinaAssetRequest> Create(const DovinaAssetPath& path, AssetType type, const std::string& cacheKey = {});
    ~DovinaAssetRequest();
    DovinaAssetRequest(const DovinaAssetRequest&) = delete;
    DovinaAssetRequest& operator=(const DovinaAssetRequest&) = delete;

    bool keepWaiting() const { return !isComplete_; }
    bool isComplete() const { return isComplete_; }
    const Result& GetResult() const { return result_; }
    const DovinaAssetPath& AssetPath() const { return assetPath_; }
    AssetType Type() const { return assetType_; }
    const std::optional<std::string>& exception() const { return exception_; }
    // The request in flight this one joined, while it lives.
    std::shared_ptr<DovinaAssetRequest> CachedRequest() const { return cachedRequest_.lock(); }

    // Chooses and prepares the loader by the path's kind and runs its synchronous attempt.
    std::shared_ptr<DovinaAssetRequestLoaderBase> CreateLoader(const DovinaAssetPath& path, AssetType type);

    void OnComplete(const Result& result);
    void OnError(const std::string& error);
    void Subscribe(const std::shared_ptr<DovinaAssetRequest>& child);

    static bool IsAssetBundle(AssetType type) { return type == AssetType::TemplateObject || type == AssetType::BaseModel; }

    // The receiving end of WhenAll: the results once, then the end.
    struct WhenAllObserver {
        std::function<void(const std::vector<Result>&)> OnNext;
        std::function<void()> OnCompleted;
    };
    // Disposing ends the wait without a value.
    struct WhenAllSubscription {
        std::shared_ptr<bool> cancellation = std::make_shared<bool>(false);
        void Dispose() const { *cancellation = true; }
    };
    // Gives, once none of the requests is running, their results in request order (none for a
    // missing request or one without result), then completes; tested at once and then each tick.
    static WhenAllSubscription WhenAll(std::vector<std::shared_ptr<DovinaAssetRequest>> requests, WhenAllObserver observer);
    static engine::Routine WaitAll(std::vector<std::shared_ptr<DovinaAssetRequest>> requests, WhenAllObserver observer,
                                   std::shared_ptr<bool> cancellation);
    static bool ForceAsyncRequest;
    static std::vector<CustomTextureLoader> customTextureLoader;
    static std::function<void(DovinaAssetRequest&, bool)> RequestHandler;
    static IDovinaAssetCacheHandler* CacheHandler;
    // Requests in flight.
    static std::size_t InFlightCount();
    // Forgets every request in flight and every remembered header answer, as a new process would;
    // the disk cache stays.
    static void ResetForNewRun();

    // The preload information of a template object, built once per object by the installed factory.
    // Given the object's result, the information goes when that result is destroyed.
    static std::shared_ptr<IDovinaPreloadAsset> EnsurePreloadAsset(engine::Object& object);
    static std::shared_ptr<IDovinaPreloadAsset> EnsurePreloadAsset(engine::Object& object, const Result& result);
    static void RemovePreloadAsset(engine::Object& object);
    static void SetPreloadFactory(PreloadFactory factory);
    static bool HasPreloadFactory();
    // Makeup sets and eyes are decoded by the avatar assembly, installed by the program; the
    // decoder answers null for bytes it refuses (the result then holds no asset).
    using DisposableAssetDecoder = std::function<std::shared_ptr<IDovinaDisposableAsset>(AssetType, std::span<const std::uint8_t>)>;
    static void SetDisposableAssetDecoder(DisposableAssetDecoder decoder);
    static bool HasDisposableAssetDecoder();

    // The disk cache: one file per key under AssetCachePath. Keys that are not plain file names
    // ("..", separators, control characters, over-long) are hashed, so nothing lands outside.
    static std::string TemporaryCachePath();
    static void SetTemporaryCachePath(std::string path);
    static std::string AssetCachePath();
    static void SetAssetCachePath(std::string path);
    static std::string GetCachePath(const std::string& key);
    static bool ContainsCache(const std::string& key);
    // Writes unless the file already holds exactly these bytes.
    static void SaveCache(const std::string& key, std::span<const std::uint8_t> bytes);
    static void SaveCache(const std::string& key, const std::string& text);
    static std::optional<std::vector<std::uint8_t>> LoadCache(const std::string& key);
    static std::optional<std::vector<std::uint8_t>> LoadCacheBytes(const std::string& key, long long length);
    static std::optional<std::string> LoadCacheText(const std::string& key);
    static bool DeleteCache(const std::string& key);
    static long long GetCacheSize();
    static void ClearAllCacheFiles();

private:
    DovinaAssetRequest(DovinaAssetPath path, AssetType type);
    void Start(const std::string& cacheKey);
    void SetComplete();
    static void RemoveInFlight(const DovinaAssetRequest& request);

    Result result_;
    DovinaAssetPath assetPath_;
    AssetType assetType_;
    bool isComplete_ = false;
    std::vector<std::shared_ptr<DovinaAssetRequest>> callbacks_;
    // Weak: the joined request holds its subscribers.
    std::weak_ptr<DovinaAssetRequest> cachedRequest_;
    bool subscribed_ = false;
    std::optional<std::string> exception_;
    bool inFlight_ = false;

    struct HandleHash {
        std::size_t operator()(const engine::HandleId& id) const noexcept {
            return (static_cast<std::size_t>(id.generation) << 32) ^ id.slot;
        }
    };
    struct HandleEqual {
        bool operator()(const engine::HandleId& a, const engine::HandleId& b) const noexcept {
            return a.slot == b.slot && a.generation == b.generation;
        }
    };
    static std::unordered_map<engine::HandleId, std::shared_ptr<IDovinaPreloadAsset>, HandleHash, HandleEqual>& PreloadAssets();
    static PreloadFactory& Factory();
};

using DovinaRequestResult = DovinaAssetRequest::RequestResult;

} // namespace qv
