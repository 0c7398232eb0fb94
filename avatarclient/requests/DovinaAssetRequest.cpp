/*
 * Loads an asset by path and type and shares one load among requests for the same pair. Start
 * either subscribes to a request in flight or picks a loader, which may finish on the spot or
 * continue as a routine that reports through an observer. Loaded bytes become a texture, a decoded
 * object or raw data in a reference-counted result, and OnComplete passes that result to the
 * subscribers. The rest keeps preload information per engine object and a disk cache of files
 * named by key. The tables are unguarded process-wide statics, so calls belong on one thread.
 */
#include "avatarclient/requests/DovinaAssetRequest.h"

#include "avatarclient/bundles/AssetBundleRef.h"
#include "avatarclient/web/CacheableTextDownloadHandler.h"
#include "avatarclient/bundles/DovinaAssetBundleRequest.h"
#include "avatarclient/requests/DovinaAssetRequestAssetBundleAssetLoader.h"
#include "avatarclient/requests/DovinaAssetRequestAssetLoader.h"
#include "avatarclient/requests/DovinaAssetRequestCacheLoader.h"
#include "avatarclient/requests/DovinaAssetRequestContentLoader.h"
#include "avatarclient/requests/DovinaAssetRequestHostedAssetLoader.h"
#include "avatarclient/requests/DovinaAssetRequestNotFoundLoader.h"
#include "avatarclient/requests/DovinaAssetRequestResourceLoader.h"
#include "avatarclient/requests/DovinaAssetRequestStreamingAssetLoader.h"
#include "avatarclient/requests/DovinaRoutineRunner.h"
#include "avatarclient/requests/DovinaTextureWithChunk.h"
#include "avatarclient/requests/IDovinaAssetCacheHandler.h"
#include "avatarclient/requests/TextureExtensions.h"
#include "engine/Graphics.h"
#include "engine/JpegCodec.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/PngCodec.h"
#include "engine/Scene.h"
#include "engine/Texture.h"
#include "host/files/FilePaths.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>

namespace qv {
namespace {

using AssetType = DovinaAssetRequest::AssetType;

// Identifies a load by path and asset type. Paths whose hash codes differ count as different even
// if Equals accepts them.
struct InFlightKey {
    DovinaAssetPath path;
    AssetType type;
    bool operator==(const InFlightKey& other) const {
        return type == other.type && path.Equals(other.path) && path.GetHashCode() == other.path.GetHashCode();
    }
};

struct InFlightHash {
    std::size_t operator()(const InFlightKey& key) const noexcept {
        // Mixes the type in so that one path requested as several types spreads over different
        // hashes: a path hash of 10 with type value 2 gives 312.
        return DovinaAssetPathHash{}(key.path) * 31u + static_cast<std::size_t>(key.type);
    }
};

// Requests in flight by path and asset type: a request for the same path with another type loads
// on its own instead of receiving an asset of the wrong kind.
std::unordered_map<InFlightKey, std::weak_ptr<DovinaAssetRequest>, InFlightHash>& AssetRequestCache() {
    static std::unordered_map<InFlightKey, std::weak_ptr<DovinaAssetRequest>, InFlightHash> table;
    return table;
}

// Empty means not chosen yet; TemporaryCachePath then fills it in.
std::string& TemporaryCacheFolder() {
    static std::string folder;
    return folder;
}

std::string& AssetCacheFolder() {
    static std::string folder;
    return folder;
}

bool IsTextureType(AssetType type) {
    return type == AssetType::Texture || type == AssetType::TextureWithChunk || type == AssetType::HalfTexture ||
           type == AssetType::QuadTexture;
}

// A cache file name: the key itself when it is a plain name, else its hash.
std::string SafeKey(const std::string& key) {
    // "." and ".." would name a folder rather than a file, and the 200-byte limit leaves room for
    // the ".part" suffix within usual file name limits.
    bool plain = !key.empty() && key.size() <= 200 && key != "." && key != "..";
    // Unsigned, because bytes of non-ASCII text could otherwise be negative and be taken for
    // control characters.
    for (unsigned char c : key) {
        if (c < 0x20 || c == '/' || c == '\\' || c == 0x7f) plain = false;
    }
    return plain ? key : CacheableTextDownloadHandler::GetCacheKey(key);
}

// Anything not recognised as JPEG is tried as PNG. Returns null for undecodable or empty images
// and for the red question mark placeholder. keepReadable must be true when the pixels are still
// needed on the CPU, as Downscale needs them on the null device.
std::unique_ptr<engine::Texture2D> Decode(std::span<const std::uint8_t> bytes, bool keepReadable) {
    std::optional<engine::Image> image =
        engine::JpegCodec::IsJpeg(bytes) ? engine::JpegCodec::Decode(bytes) : engine::PngCodec::Decode(bytes);
    if (!image || image->Width() <= 0 || image->Height() <= 0) return nullptr;
    auto texture = std::make_unique<engine::Texture2D>(1, 1, engine::TextureFormat::RGBA32, false);
    texture->SetFromImage(*image);
    texture->Apply(false, !keepReadable);
    if (TextureExtensions::IsRedQuestionMark(texture.get())) return nullptr;
    return texture;
}

// Draws the texture into a smaller target on the device and reads it back; on the null device
// the same bilinear samples at the pixel centres are taken on the CPU.
std::unique_ptr<engine::Texture2D> Downscale(engine::Texture2D& source, int divisor) {
    // Integer division rounds down, so a side of 1023 halves to 511; a side of 3 divided by 4
    // would be 0 and is raised to 1.
    const int width = std::max(1, source.Width() / divisor);
    const int height = std::max(1, source.Height() / divisor);
    auto scaled = std::make_unique<engine::Texture2D>(width, height, engine::TextureFormat::RGBA32, false);
    if (engine::Graphics::Backend() == engine::GraphicsBackend::OpenGL) {
        auto* target = engine::RenderTexture::GetTemporary(width, height, 0, engine::RenderTextureFormat::ARGB32);
        // The active target is global state: ReadPixels reads from it, so the target is made
        // active for the read and the previous one restored before the temporary is released.
        auto* previous = engine::RenderTexture::Active();
        engine::Graphics::Blit(&source, target);
        engine::RenderTexture::SetActive(target);
        scaled->ReadPixels(engine::Rect(0, 0, static_cast<float>(width), static_cast<float>(height)), 0, 0, false);
        engine::RenderTexture::SetActive(previous);
        engine::RenderTexture::ReleaseTemporary(target);
    } else {
        std::vector<engine::Color> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
                    source.GetPixelBilinear((static_cast<float>(x) + 0.5f) / static_cast<float>(width),
                                            (static_cast<float>(y) + 0.5f) / static_cast<float>(height));
            }
        }
        scaled->SetPixels(pixels);
    }
    scaled->Apply(false, true);
    return scaled;
}

// Unset until SetDisposableAssetDecoder is called; FromBytes then gives empty results for the
// types that need it.
DovinaAssetRequest::DisposableAssetDecoder& DisposableDecoder() {
    static DovinaAssetRequest::DisposableAssetDecoder decoder;
    return decoder;
}

} // namespace

bool DovinaAssetRequest::ForceAsyncRequest = false;
// Tried in order by FromBytes; the first to return a texture wins, and the built-in decoding runs
// only if none does.
std::vector<DovinaAssetRequest::CustomTextureLoader> DovinaAssetRequest::customTextureLoader;
// Called with false when a request starts and with true once when it completes.
std::function<void(DovinaAssetRequest&, bool)> DovinaAssetRequest::RequestHandler;
// A plain pointer that is not deleted here; whoever sets it must keep the handler alive while
// requests run.
IDovinaAssetCacheHandler* DovinaAssetRequest::CacheHandler = nullptr;

// ---- results ----

engine::Texture* DovinaRequestResult::GetTexture() const {
    if (const auto* engineAsset = EngineAsset()) return engineAsset->texture.Get();
    if (const auto* chunked = GetTextureWithChunk()) return chunked->texture();
    return nullptr;
}

// Null also when the asset is a disposable of another kind, since the cast is checked at run time.
const DovinaTextureWithChunk* DovinaRequestResult::GetTextureWithChunk() const {
    const auto* disposable = std::get_if<std::shared_ptr<IDovinaDisposableAsset>>(&asset);
    return disposable ? dynamic_cast<const DovinaTextureWithChunk*>(disposable->get()) : nullptr;
}

// A result object can exist without an asset: an engine object that is no longer live, an empty
// byte list, a null disposable and an unset value all count as none.
bool DovinaRequestResult::HasAsset() const {
    if (const auto* engineAsset = EngineAsset()) return engineAsset->IsLive();
    if (const auto* bytes = Bytes()) return !bytes->empty();
    if (const auto* disposable = std::get_if<std::shared_ptr<IDovinaDisposableAsset>>(&asset)) return *disposable != nullptr;
    return false;
}

std::shared_ptr<DovinaRequestResult> DovinaRequestResult::FromTexture(std::unique_ptr<engine::Texture> texture, bool canRelease) {
    auto result = std::make_shared<RequestResult>(Asset{}, canRelease);
    if (texture) {
        std::shared_ptr<engine::Texture> owned(std::move(texture));
        // The reference is taken before owned is moved away, as owned.get() would be null
        // afterwards. The shared pointer in ownedTexture is what keeps the texture alive.
        result->asset = DovinaEngineAsset{nullptr, engine::Ref<engine::Texture>(owned.get()), false};
        result->ownedTexture = std::move(owned);
    }
    return result;
}

// Never returns null: data that cannot be used gives a result without an asset, which callers
// detect with HasAsset.
std::shared_ptr<DovinaRequestResult> DovinaRequestResult::FromBytes(std::vector<std::uint8_t> bytes, AssetType type, bool canRelease) {
    if (bytes.empty()) return std::make_shared<RequestResult>(Asset{}, canRelease);
    // These two types are built by the registered decoder; with no decoder, or when it returns
    // null, the result stays empty.
    if (type == AssetType::MakeupSet || type == AssetType::Eye) {
        auto result = std::make_shared<RequestResult>(Asset{}, canRelease);
        if (const auto& decoder = DisposableDecoder()) {
            if (auto decoded = decoder(type, bytes)) result->asset = std::move(decoded);
        }
        return result;
    }
    if (!IsTextureType(type)) return std::make_shared<RequestResult>(Asset{std::move(bytes)}, canRelease);

    auto result = std::make_shared<RequestResult>(Asset{}, canRelease);
    std::unique_ptr<engine::Texture> texture;
    for (const auto& loader : customTextureLoader) {
        if (loader && (texture = loader(*result, bytes))) break;
    }
    if (!texture) {
        const bool scaled = type == AssetType::HalfTexture || type == AssetType::QuadTexture;
        // A texture to be scaled stays readable, since Downscale may sample it on the CPU.
        // HalfTexture then divides each side by 2 and QuadTexture by 4, so 1024 becomes 512 or
        // 256.
        auto decoded = Decode(bytes, scaled);
        if (decoded && scaled) decoded = Downscale(*decoded, type == AssetType::HalfTexture ? 2 : 4);
        texture = std::move(decoded);
    }
    if (!texture) return result;
    std::shared_ptr<engine::Texture> owned(std::move(texture));
    // The chunk wrapper is tried first and shares ownership of the texture. Without one, the
    // result itself owns the texture.
    if (auto wrapper = DovinaTextureWithChunk::Create(owned, bytes)) {
        result->asset = std::shared_ptr<IDovinaDisposableAsset>(std::move(wrapper));
    } else {
        result->asset = DovinaEngineAsset{nullptr, engine::Ref<engine::Texture>(owned.get()), false};
        result->ownedTexture = std::move(owned);
    }
    return result;
}

// Gives back one reference; the asset goes when the last is returned. With a count of 2 the first
// call leaves 1 and returns, and the second releases. Results marked as not releasable ignore the
// call, so shared defaults can be handed out freely.
void DovinaRequestResult::SafeRelease() {
    if (!CanRelease) return;
    if (--referenceCount > 0) return;
    // Runs over a copy, so a callback that changes Destroy does not disturb the loop.
    for (const auto& callback : std::vector<std::function<void()>>(Destroy)) {
        if (callback) callback();
    }
    // Objects from a bundle are not destroyed one by one here; only the hold on the bundle is
    // given up.
    if (assetBundle) {
        // The bundle unloads its own assets once its last holder is gone.
        std::exchange(assetBundle, nullptr)->SafeRelease();
        asset = std::monostate{};
        return;
    }
    if (auto* engineAsset = std::get_if<DovinaEngineAsset>(&asset)) {
        // An object is destroyed through its scene only when the result does not own the texture.
        // An owned one is freed by its shared pointer, and doing both would destroy it twice.
        if (auto* object = engineAsset->object.Get(); object != nullptr && !ownedTexture) object->GetScene().Destroy(object);
        ownedTexture.reset();
        asset = std::monostate{};
    } else if (auto* disposable = std::get_if<std::shared_ptr<IDovinaDisposableAsset>>(&asset)) {
        // Dispose is called explicitly because other shared pointers may still hold the object, so
        // dropping this one need not free it.
        if (*disposable) (*disposable)->Dispose();
        asset = std::monostate{};
    } else {
        asset = std::monostate{};
    }
}

// ---- requests ----

DovinaAssetRequest::DovinaAssetRequest(DovinaAssetPath path, AssetType type) : assetPath_(std::move(path)), assetType_(type) {}

DovinaAssetRequest::~DovinaAssetRequest() = default;

std::shared_ptr<DovinaAssetRequest> DovinaAssetRequest::Create(const std::string& path, AssetType type) {
    return Create(DovinaAssetPath(path), type);
}

std::shared_ptr<DovinaAssetRequest> DovinaAssetRequest::Create(const DovinaAssetPath& path, AssetType type, const std::string& cacheKey) {
    std::shared_ptr<DovinaAssetRequest> request(new DovinaAssetRequest(path, type));
    // Starting is separate from construction because Start uses shared_from_this and
    // weak_from_this, which work only once a shared pointer owns the request.
    request->Start(cacheKey);
    return request;
}

// Both OnError and OnComplete come through here, often one after the other for the same request;
// the early return keeps the handler from being told twice.
void DovinaAssetRequest::SetComplete() {
    if (isComplete_) return;
    isComplete_ = true;
    if (RequestHandler) RequestHandler(*this, true);
}

// Erases the entry only if it has expired or belongs to this request, so a newer request
// registered under the same key stays in the table.
void DovinaAssetRequest::RemoveInFlight(const DovinaAssetRequest& request) {
    if (!request.inFlight_) return;
    auto& table = AssetRequestCache();
    auto it = table.find({request.assetPath_, request.assetType_});
    if (it != table.end()) {
        auto held = it->second.lock();
        if (!held || held.get() == &request) table.erase(it);
    }
}

// Unknown paths complete at once without a result. Otherwise the request joins a running one for
// the same path and type, finishes synchronously, or enters the in-flight table and loads as a
// routine.
void DovinaAssetRequest::Start(const std::string& cacheKey) {
    if (RequestHandler) RequestHandler(*this, false);
    if (assetPath_.Type() == DovinaAssetPathType::Unknown) {
        SetComplete();
        return;
    }
    auto& table = AssetRequestCache();
    if (auto it = table.find({assetPath_, assetType_}); it != table.end()) {
        if (auto running = it->second.lock()) {
            cachedRequest_ = running;
            // Set before subscribing, because Subscribe may deliver the result immediately and
            // OnComplete reads this to decide whether to take a reference.
            subscribed_ = true;
            running->Subscribe(shared_from_this());
            return;
        }
        // The entry outlived its request, so it is dropped and a new load takes its place.
        table.erase(it);
    }
    try {
        auto loader = CreateLoader(assetPath_, assetType_);
        if (!cacheKey.empty()) loader->cacheKey = cacheKey;
        // A loader that finished synchronously never enters the in-flight table. An error is
        // reported first, then OnComplete delivers whatever result there is.
        if (loader->IsCompleted) {
            if (loader->Exception) OnError(*loader->Exception);
            OnComplete(loader->result);
            return;
        }
        // Registered before the routine starts, so an identical request made meanwhile subscribes
        // instead of loading again.
        table[{assetPath_, assetType_}] = weak_from_this();
        inFlight_ = true;
        auto observer = std::make_shared<DovinaAssetRequestObserver>();
        // The table holds only a weak pointer; the observer's shared one keeps the request alive
        // while it loads, even if the caller has let go of it.
        auto self = shared_from_this();
        observer->OnNext = [self](const Result& value) { self->OnComplete(value); };
        observer->OnError = [self](const std::string& error) { self->OnError(error); };
        observer->OnCompleted = [self] {
            RemoveInFlight(*self);
            self->inFlight_ = false;
        };
        DovinaRoutineRunner::Start(DovinaAssetRequestLoaderBase::LoadAsyncWithException(std::move(loader), std::move(observer)));
    } catch (const std::exception& e) {
        // A loader that throws still completes the request, with the error recorded and a null
        // result, so waiting callers are not left hanging.
        OnError(e.what());
        OnComplete(nullptr);
    }
}

// A hit in the cache handler wins over every path type. Otherwise the path type picks the loader,
// and for plain file types the asset type decides between the bundle loader and the file loader.
std::shared_ptr<DovinaAssetRequestLoaderBase> DovinaAssetRequest::CreateLoader(const DovinaAssetPath& path, AssetType type) {
    if (CacheHandler != nullptr) {
        if (auto cached = CacheHandler->Get(path)) return std::make_shared<DovinaAssetRequestCacheLoader>(std::move(cached));
    }
    const bool bundle = IsAssetBundle(type);
    std::shared_ptr<DovinaAssetRequestLoaderBase> loader;
    using K = DovinaAssetPathType;
    switch (path.Type()) {
    case K::Content: loader = std::make_shared<DovinaAssetRequestContentLoader>(weak_from_this()); break;
    case K::StreamingAsset:
        if (bundle) loader = std::make_shared<DovinaAssetRequestAssetBundleAssetLoader>();
        else loader = std::make_shared<DovinaAssetRequestStreamingAssetLoader>();
        break;
    case K::Remote:
    case K::Local:
        if (bundle) loader = std::make_shared<DovinaAssetRequestAssetBundleAssetLoader>();
        else loader = std::make_shared<DovinaAssetRequestAssetLoader>();
        break;
    case K::HostedAsset:
        if (bundle) loader = std::make_shared<DovinaAssetRequestAssetBundleAssetLoader>();
        else loader = std::make_shared<DovinaAssetRequestHostedAssetLoader>();
        break;
    case K::StreamingAssetBundleAsset:
    case K::RemoteAssetBundleAsset:
    case K::LocalAssetBundleAsset:
    case K::HostedAssetBundleAsset: loader = std::make_shared<DovinaAssetRequestAssetBundleAssetLoader>(); break;
    case K::Resource: loader = std::make_shared<DovinaAssetRequestResourceLoader>(); break;
    case K::Cache: loader = std::make_shared<DovinaAssetRequestCacheLoader>(); break;
    default: loader = std::make_shared<DovinaAssetRequestNotFoundLoader>(); break;
    }
    loader->assetPath = path;
    loader->assetType = type;
    loader->cacheKey = path.CacheKey().value_or("");
    const bool isCacheLoader = path.Type() == K::Cache;
    // Cache paths are always read synchronously. Other types try it too, except BaseModel and when
    // ForceAsyncRequest is set; a loader that is not completed afterwards continues as a routine
    // in Start.
    if (isCacheLoader || (type != AssetType::BaseModel && !ForceAsyncRequest)) loader->LoadSync();
    return loader;
}

void DovinaAssetRequest::OnComplete(const Result& result) {
    // A subscriber takes its own reference on the shared result, so each holder can call
    // SafeRelease independently: one loading request with two subscribers adds two references.
    if (result && subscribed_) result->AddRef();
    SetComplete();
    result_ = result;
    // Iterates over a copy, since a subscriber's completion may run code that adds further
    // subscribers.
    for (const auto& child : std::vector<std::shared_ptr<DovinaAssetRequest>>(callbacks_)) child->OnComplete(result);
    if (CacheHandler != nullptr) CacheHandler->Set(assetPath_, result);
}

void DovinaAssetRequest::OnError(const std::string& error) {
    SetComplete();
    exception_ = error;
    engine::Log::Warning("[ASSET_ERROR] " + assetPath_.ToString() + "\n" + error);
    // Leaving the table now lets the next request for this path start a fresh load rather than
    // join a failed one.
    RemoveInFlight(*this);
    inFlight_ = false;
    for (const auto& child : std::vector<std::shared_ptr<DovinaAssetRequest>>(callbacks_)) child->OnError(error);
}

void DovinaAssetRequest::Subscribe(const std::shared_ptr<DovinaAssetRequest>& child) {
    if (!child) return;
    callbacks_.push_back(child);
    // A subscriber that arrives after completion gets the stored result straight away, as no
    // further notification would come.
    if (isComplete_) child->OnComplete(result_);
}

// Expired entries can stay in the table until their key is requested again, so only live ones are
// counted.
std::size_t DovinaAssetRequest::InFlightCount() {
    std::size_t count = 0;
    for (const auto& [key, request] : AssetRequestCache()) count += request.expired() ? 0 : 1;
    return count;
}

// Drops running routines, in-flight entries and pooled web requests. The handlers, preload factory
// and cache folders are not touched here.
void DovinaAssetRequest::ResetForNewRun() {
    DovinaRoutineRunner::Clear();
    AssetRequestCache().clear();
    DovinaAssetRequestContentLoader::ForgetAll();
    DovinaAssetRequestAssetLoader::EngineWebRequestPool().Drain();
    DovinaAssetRequestContentLoader::EngineWebRequestPool().Drain();
    DovinaAssetBundleRequest::ResetForNewRun();
}

// ---- preload information ----

std::unordered_map<engine::HandleId, std::shared_ptr<IDovinaPreloadAsset>, DovinaAssetRequest::HandleHash,
                   DovinaAssetRequest::HandleEqual>&
DovinaAssetRequest::PreloadAssets() {
    static std::unordered_map<engine::HandleId, std::shared_ptr<IDovinaPreloadAsset>, HandleHash, HandleEqual> table;
    return table;
}

DovinaAssetRequest::PreloadFactory& DovinaAssetRequest::Factory() {
    static PreloadFactory factory;
    return factory;
}

std::shared_ptr<IDovinaPreloadAsset> DovinaAssetRequest::EnsurePreloadAsset(engine::Object& object) { return EnsurePreloadAsset(object, nullptr); }

// Returns the information already kept for this object, or builds it with the factory; null
// without a factory. What the factory returns is stored even when null, so it is not asked again
// for that object.
std::shared_ptr<IDovinaPreloadAsset> DovinaAssetRequest::EnsurePreloadAsset(engine::Object& object, const Result& result) {
    auto& table = PreloadAssets();
    if (auto it = table.find(object.Handle()); it != table.end()) return it->second;
    if (!Factory()) return nullptr;
    // Ties the entry to the result's lifetime: the last SafeRelease runs this callback and erases
    // it. The handle is captured rather than the object, which may be gone by then. Without a
    // result the entry stays until RemovePreloadAsset or SetPreloadFactory removes it.
    if (result) {
        const engine::HandleId handle = object.Handle();
        result->Destroy.push_back([handle] { PreloadAssets().erase(handle); });
    }
    auto info = Factory()(object);
    table[object.Handle()] = info;
    return info;
}

void DovinaAssetRequest::RemovePreloadAsset(engine::Object& object) { PreloadAssets().erase(object.Handle()); }

void DovinaAssetRequest::SetPreloadFactory(PreloadFactory factory) {
    Factory() = std::move(factory);
    // Existing entries were built by the previous factory, so they are dropped and rebuilt on
    // demand.
    PreloadAssets().clear();
}

bool DovinaAssetRequest::HasPreloadFactory() { return static_cast<bool>(Factory()); }

void DovinaAssetRequest::SetDisposableAssetDecoder(DisposableAssetDecoder decoder) { DisposableDecoder() = std::move(decoder); }

bool DovinaAssetRequest::HasDisposableAssetDecoder() { return static_cast<bool>(DisposableDecoder()); }

// ---- disk cache ----

std::string DovinaAssetRequest::TemporaryCachePath() {
    if (TemporaryCacheFolder().empty()) TemporaryCacheFolder() = FilePaths::TemporaryCachePath();
    return TemporaryCacheFolder();
}

void DovinaAssetRequest::SetTemporaryCachePath(std::string path) { TemporaryCacheFolder() = std::move(path); }

std::string DovinaAssetRequest::AssetCachePath() {
    auto& folder = AssetCacheFolder();
    // True for an empty string as well, so an unset folder and one of only blanks both get the
    // default. The default is stored on first use: call SetTemporaryCachePath before that for it
    // to count. The unsigned parameter matters because isspace is undefined for negative values.
    if (std::all_of(folder.begin(), folder.end(), [](unsigned char c) { return std::isspace(c); })) {
        folder = TemporaryCachePath() + "/dovina/assets";
    }
    return folder;
}

void DovinaAssetRequest::SetAssetCachePath(std::string path) { AssetCacheFolder() = std::move(path); }

std::string DovinaAssetRequest::GetCachePath(const std::string& key) { return AssetCachePath() + "/" + SafeKey(key); }

// A folder of that name does not count, and a file system error reads as absent.
bool DovinaAssetRequest::ContainsCache(const std::string& key) {
    std::error_code ec;
    return std::filesystem::is_regular_file(GetCachePath(key), ec);
}

namespace {
// Writes to a ".part" file and renames it into place, so a reader finds the old content or the
// complete new one, not a half-written file. Missing folders are created first. On failure the
// temporary file is removed and false returned.
bool WriteWhole(const std::string& path, const char* data, std::size_t size) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    const std::string temporary = path + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        // The flush is part of the check, because buffered data may fail to reach the disk only at
        // that point.
        if (!out || !out.write(data, static_cast<std::streamsize>(size)) || !out.flush()) {
            std::filesystem::remove(temporary, ec);
            engine::Log::Warning("cannot write the asset cache file " + path);
            return false;
        }
    }
    // The stream has been closed by the end of the block above; some platforms refuse to rename an
    // open file.
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        std::filesystem::remove(temporary, ec);
        engine::Log::Warning("cannot write the asset cache file " + path);
        return false;
    }
    return true;
}
} // namespace

void DovinaAssetRequest::SaveCache(const std::string& key, std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return;
    const std::string path = GetCachePath(key);
    std::error_code ec;
    // Equal size is checked first because it is cheap; only then is the file read and compared.
    // Identical content is not written again.
    if (std::filesystem::is_regular_file(path, ec) && std::filesystem::file_size(path, ec) == bytes.size()) {
        auto current = LoadCache(key);
        if (current && std::equal(current->begin(), current->end(), bytes.begin(), bytes.end())) return;
    }
    WriteWhole(path, reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

void DovinaAssetRequest::SaveCache(const std::string& key, const std::string& text) {
    const std::string path = GetCachePath(key);
    std::error_code ec;
    // The old file goes first, so saving empty text amounts to deleting the entry.
    std::filesystem::remove(path, ec);
    if (text.empty()) return;
    WriteWhole(path, text.data(), text.size());
}

std::optional<std::vector<std::uint8_t>> DovinaAssetRequest::LoadCache(const std::string& key) { return LoadCacheBytes(key, -1); }

// A negative length asks for the whole file; otherwise at most that many bytes are read from the
// start, capped at kMaxAssetBytes. A file larger than that cap is refused in either case.
std::optional<std::vector<std::uint8_t>> DovinaAssetRequest::LoadCacheBytes(const std::string& key, long long length) {
    const std::string path = GetCachePath(key);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec || size > DovinaAssetRequestLoaderBase::kMaxAssetBytes) return std::nullopt;
    const std::size_t wanted = length < 0 ? static_cast<std::size_t>(size)
                                          : std::min<std::size_t>(static_cast<std::size_t>(length), DovinaAssetRequestLoaderBase::kMaxAssetBytes);
    std::vector<std::uint8_t> bytes(wanted);
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(wanted));
    // The file may have shrunk since its size was taken; a whole-file read that comes up short is
    // refused rather than returned in part.
    if (length < 0 && static_cast<std::size_t>(in.gcount()) != wanted) return std::nullopt;
    return bytes;
}

std::optional<std::string> DovinaAssetRequest::LoadCacheText(const std::string& key) {
    auto bytes = LoadCache(key);
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

// False when there was no such file as well as when removal failed.
bool DovinaAssetRequest::DeleteCache(const std::string& key) {
    std::error_code ec;
    return std::filesystem::remove(GetCachePath(key), ec);
}

// Adds up the regular files in all subfolders. A missing folder or any error on the way gives 0,
// not a partial sum.
long long DovinaAssetRequest::GetCacheSize() {
    std::error_code ec;
    long long total = 0;
    const std::filesystem::path root = AssetCachePath();
    if (!std::filesystem::is_directory(root, ec)) return 0;
    for (std::filesystem::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file(ec)) total += static_cast<long long>(it->file_size(ec));
        if (ec) return 0;
    }
    return ec ? 0 : total;
}

void DovinaAssetRequest::ClearAllCacheFiles() {
    std::error_code ec;
    // Removes the folder itself too; WriteWhole creates it again at the next save.
    std::filesystem::remove_all(AssetCachePath(), ec);
}

DovinaAssetRequest::WhenAllSubscription DovinaAssetRequest::WhenAll(std::vector<std::shared_ptr<DovinaAssetRequest>> requests,
                                                                   WhenAllObserver observer) {
    WhenAllSubscription subscription;
    // The routine and the returned subscription share one flag, which is how a cancel reaches the
    // wait.
    DovinaRoutineRunner::Start(WaitAll(std::move(requests), std::move(observer), subscription.cancellation));
    return subscription;
}

// The parameters are taken by value so that they live in the routine across frames; the lambda
// below refers to that copy. A null request counts as finished.
engine::Routine DovinaAssetRequest::WaitAll(std::vector<std::shared_ptr<DovinaAssetRequest>> requests, WhenAllObserver observer,
                                            std::shared_ptr<bool> cancellation) {
    const auto running = [&] {
        return std::any_of(requests.begin(), requests.end(), [](const auto& request) { return request && !request->isComplete(); });
    };
    // Every request ends on its own time-outs, so this wait ends.
    while (!(cancellation && *cancellation) && running()) co_await engine::NextFrame{};
    // Checked again after the loop, since a cancel also ends the wait; the observer then hears
    // nothing.
    if (cancellation && *cancellation) co_return;
    std::vector<Result> results;
    results.reserve(requests.size());
    // Results keep the order of the requests, with null for a null request, so positions match. No
    // reference is added for the observer.
    for (const auto& request : requests) results.push_back(request ? request->GetResult() : nullptr);
    if (observer.OnNext) observer.OnNext(results);
    if (observer.OnCompleted) observer.OnCompleted();
}

} // namespace qv
