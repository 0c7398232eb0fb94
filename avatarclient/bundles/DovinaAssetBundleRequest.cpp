/*
 * Fetches a bundle by path from the disk cache, the web or a local file, and tells everyone who
 * asked for it. A new request either joins one already running for the same path or starts a
 * routine, which ends in OnComplete or Fail. Two static tables are shared: running requests by
 * path, held weakly, and loaded bundles by cache key or path, held strongly. The synchronous loads
 * use only the second table.
 */
#include "avatarclient/bundles/DovinaAssetBundleRequest.h"

#include "avatarclient/requests/DovinaAssetRequest.h"
#include "avatarclient/requests/DovinaAssetRequestLoaderBase.h"
#include "avatarclient/web/DovinaEngineWebRequestPool.h"
#include "avatarclient/requests/DovinaRoutineRunner.h"
#include "avatarclient/bundles/SafeAssetBundleCreateRequest.h"
#include "engine/HttpRequest.h"
#include "engine/Log.h"

#include <chrono>
#include <filesystem>
#include <system_error>

namespace qv {
namespace {

// Weak entries, so the table doesn't prolong a request's life. The running routine holds a shared
// pointer of its own.
std::unordered_map<std::string, std::weak_ptr<DovinaAssetBundleRequest>>& AssetBundleRequestCache() {
    static std::unordered_map<std::string, std::weak_ptr<DovinaAssetBundleRequest>> table;
    return table;
}

bool StartsWithNoCase(const std::string& text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        // Only the text is lowered, so the prefix must be given in lower case. The cast matters
        // because tolower is undefined for negative char values.
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    }
    return true;
}

// The engine's loads from memory always end; this only bounds a stuck worker.
constexpr auto kLoadTimeout = std::chrono::seconds(120);

engine::Routine WaitForLoad(std::shared_ptr<SafeAssetBundleCreateRequest> load) {
    const auto deadline = std::chrono::steady_clock::now() + kLoadTimeout;
    // Completion is tested before the deadline, so a load that finishes late still counts. The
    // pointer is taken by value to keep the load alive across frames.
    while (load->keepWaiting()) {
        if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("asset bundle load timed out");
        co_await engine::NextFrame{};
    }
}

} // namespace

DovinaEngineWebRequestPool& DovinaAssetBundleRequest::EngineWebRequestPool() {
    static DovinaEngineWebRequestPool pool;
    return pool;
}

std::unordered_map<std::string, std::shared_ptr<AssetBundleRef>>& DovinaAssetBundleRequest::AssetBundleCache() {
    static std::unordered_map<std::string, std::shared_ptr<AssetBundleRef>> table;
    return table;
}

// A key-less request is remembered under its path, so two key-less paths never share a bundle.
std::string DovinaAssetBundleRequest::TableKey(const std::string& path, const std::string& cacheKey) {
    return cacheKey.empty() ? path : cacheKey;
}

std::shared_ptr<DovinaAssetBundleRequest> DovinaAssetBundleRequest::Create(const std::string& path) { return Create(path, std::string()); }

std::shared_ptr<DovinaAssetBundleRequest> DovinaAssetBundleRequest::Create(const std::string& path, const std::string& cacheKey) {
    std::shared_ptr<DovinaAssetBundleRequest> request(new DovinaAssetBundleRequest());
    request->bundlePath = path;
    // Start needs shared_from_this, which works only once a shared pointer owns the request, so it
    // can't run from the constructor.
    request->Start(cacheKey);
    return request;
}

void DovinaAssetBundleRequest::Start(const std::string& cacheKey) {
    // An empty path completes at once with neither bundle nor exception, and touches no table.
    if (bundlePath.empty()) {
        isComplete = true;
        return;
    }
    tableKey_ = TableKey(bundlePath, cacheKey);
    auto& inFlight = AssetBundleRequestCache();
    if (auto it = inFlight.find(bundlePath); it != inFlight.end()) {
        if (auto running = it->second.lock()) {
            running->Join(shared_from_this());
            return;
        }
        inFlight.erase(it);
    }
    // Registered before the routine starts, since the routine removes this entry when it ends.
    // Registering afterwards could leave a finished request in the table.
    inFlight[bundlePath] = weak_from_this();
    DovinaRoutineRunner::Start(LoadAssetBundleWithException(shared_from_this(), bundlePath, cacheKey));
}

void DovinaAssetBundleRequest::Join(const std::shared_ptr<DovinaAssetBundleRequest>& child) {
    joined_.push_back(child);
    // A request that has already finished passes its outcome on here, because its own notification
    // loop won't run again for the late child.
    if (!isComplete) return;
    if (exception) {
        child->isComplete = true;
        child->exception = exception;
    } else {
        child->OnComplete(_assetBundleRef);
    }
}

void DovinaAssetBundleRequest::OnComplete(const std::shared_ptr<AssetBundleRef>& bundleRef) {
    isComplete = true;
    _assetBundleRef = bundleRef;
    // Walks a copy, because a callback may subscribe another and reallocate the list. The newcomer
    // is called by Subscribe itself, as isComplete is already set, so it runs once and not twice.
    // The children below are copied for the same reason.
    for (const auto& callback : std::vector<Callback>(_callbacks)) {
        if (callback) callback(bundleRef);
    }
    for (const auto& child : std::vector<std::shared_ptr<DovinaAssetBundleRequest>>(joined_)) child->OnComplete(bundleRef);
}

void DovinaAssetBundleRequest::Subscribe(Callback callback) {
    if (!callback) return;
    _callbacks.push_back(callback);
    // The callback is kept and, after completion, also called straight away, so a late subscriber
    // needn't wait for an event that has passed.
    if (isComplete) callback(_assetBundleRef);
}

void DovinaAssetBundleRequest::Fail(const std::string& message) {
    // The loader stores a bundle before checking that it loaded, so a failed one has to be taken
    // out again here. Stored callbacks are not run on failure, which shows through isComplete and
    // exception.
    AssetBundleCache().erase(tableKey_);
    isComplete = true;
    exception = message;
    engine::Log::Warning(message + " / " + bundlePath);
    auto& inFlight = AssetBundleRequestCache();
    // Removes the entry only if it is this request's own, so a newer request for the same path
    // stays registered.
    if (auto it = inFlight.find(bundlePath); it != inFlight.end() && it->second.lock().get() == this) inFlight.erase(it);
    for (const auto& child : std::vector<std::shared_ptr<DovinaAssetBundleRequest>>(joined_)) {
        child->isComplete = true;
        child->exception = message;
    }
}

// Turns whatever the load throws into Fail, so timeouts and unreadable files reach the waiting
// requests as a message. The parameters are values because a coroutine outlives its caller's
// temporaries.
engine::Routine DovinaAssetBundleRequest::LoadAssetBundleWithException(std::shared_ptr<DovinaAssetBundleRequest> request, std::string path,
                                                                       std::string cacheKey) {
    std::string failure;
    bool failed = false;
    try {
        // Awaited as a named routine: GCC 12 destroys temporaries of a co_await expression twice.
        engine::Routine load = LoadAssetBundle(request, path, cacheKey);
        co_await load;
    } catch (const std::exception& e) {
        failed = true;
        failure = e.what();
    } catch (...) {
        failed = true;
        failure = "unknown error";
    }
    // Called after the handlers, with the message copied out, since the exception object doesn't
    // outlast its catch block.
    if (failed) request->Fail(failure);
}

engine::Routine DovinaAssetBundleRequest::LoadAssetBundle(std::shared_ptr<DovinaAssetBundleRequest> request, std::string path, std::string cacheKey) {
    std::string errorText;
    std::shared_ptr<AssetBundleRef> bundle;
    const std::string key = TableKey(path, cacheKey);
    // The table is static, so this reference stays good across suspensions. Iterators into it are
    // not carried over a co_await, because other requests may change the table meanwhile.
    auto& table = AssetBundleCache();

    if (auto it = table.find(key); it != table.end()) {
        if (it->second && it->second->IsLoaded()) bundle = it->second;
        else table.erase(it);
    }
    if (!bundle) {
        if (!cacheKey.empty() && DovinaAssetRequest::ContainsCache(cacheKey)) {
            auto load = AssetBundleRef::LoadFromFileAsync(DovinaAssetRequest::GetCachePath(cacheKey));
            engine::Routine wait = WaitForLoad(load);
            co_await wait;
            bundle = load->AssetBundleReference();
            table[key] = bundle;
            // A cached file that is no usable archive is deleted, so that it isn't picked again.
            // This request still fails, and a later one goes to the path itself.
            if (!bundle || !bundle->IsLoaded()) DovinaAssetRequest::DeleteCache(cacheKey);
        } else if (path.find("://") != std::string::npos && !StartsWithNoCase(path, "file://")) {
            if (!StartsWithNoCase(path, "http://") && !StartsWithNoCase(path, "https://")) {
                errorText = "unsupported address: " + path;
            } else {
                std::shared_ptr<engine::HttpRequest> web = engine::HttpRequest::Get(path);
                web->SetTimeout(kDownloadTimeoutSeconds);
                web->SetMaxBodyBytes(DovinaAssetRequestLoaderBase::kMaxAssetBytes);
                engine::Routine send = EngineWebRequestPool().SendWebRequest(web, nullptr);
                co_await send;
                if (!web->Succeeded()) {
                    errorText = web->Error();
                    engine::Log::Warning(errorText);
                } else if (web->Body().empty()) {
                    errorText = "response is zero";
                    engine::Log::Warning(errorText);
                } else {
                    std::vector<std::uint8_t> bytes(web->Body().begin(), web->Body().end());
                    // Passes a copy, because the same bytes are needed below for the disk cache.
                    // They are saved only once the archive has loaded, so a bad download isn't
                    // cached.
                    auto load = AssetBundleRef::LoadFromMemoryAsync(bytes);
                    engine::Routine wait = WaitForLoad(load);
                    co_await wait;
                    bundle = load->AssetBundleReference();
                    table[key] = bundle;
                    if (!cacheKey.empty() && bundle && bundle->IsLoaded()) DovinaAssetRequest::SaveCache(cacheKey, bytes);
                }
            }
        } else {
            const std::string file = StartsWithNoCase(path, "file://") ? path.substr(7) : path;
            std::error_code ec;
            if (!std::filesystem::is_regular_file(file, ec)) {
                errorText = "bundle file not founded : " + path;
            } else {
                auto load = AssetBundleRef::LoadFromFileAsync(file);
                engine::Routine wait = WaitForLoad(load);
                co_await wait;
                bundle = load->AssetBundleReference();
                table[key] = bundle;
            }
        }
    }
    if (bundle && bundle->IsLoaded()) {
        auto& inFlight = AssetBundleRequestCache();
        // Taken out before the callbacks run, so one that asks for the same path again starts a
        // new request and can find the bundle in the table.
        if (auto it = inFlight.find(path); it != inFlight.end() && it->second.lock() == request) inFlight.erase(it);
        request->OnComplete(bundle);
        co_return;
    }
    // The text is still empty when bytes were obtained but gave no loaded archive, hence the
    // general message.
    request->Fail(errorText.empty() ? "invalid asset bundle file" : errorText);
}

std::shared_ptr<AssetBundleRef> DovinaAssetBundleRequest::LoadFromCache(const std::string& key) {
    return LoadFromFile(DovinaAssetRequest::GetCachePath(key), key);
}

std::shared_ptr<AssetBundleRef> DovinaAssetBundleRequest::LoadFromFile(const std::string& path, const std::string& key) {
    if (path.empty()) return nullptr;
    const std::string tableKey = TableKey(path, key);
    auto& table = AssetBundleCache();
    if (auto it = table.find(tableKey); it != table.end()) {
        // A bundle unloaded by its last release may still sit in the table, so it is dropped and
        // loaded anew.
        if (it->second && it->second->IsLoaded()) return it->second;
        table.erase(it);
    }
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return nullptr;
    auto bundle = AssetBundleRef::LoadFromFile(path);
    // The result may be a reference without an archive, so the caller must check IsLoaded. A
    // missing file gives null instead, and one that exists but can't be read throws.
    table[tableKey] = bundle;
    return bundle;
}

std::size_t DovinaAssetBundleRequest::InFlightCount() {
    std::size_t count = 0;
    // An entry can outlast its request, so expired ones are not counted.
    for (const auto& [path, request] : AssetBundleRequestCache()) count += request.expired() ? 0 : 1;
    return count;
}

void DovinaAssetBundleRequest::ResetForNewRun() {
    AssetBundleRequestCache().clear();
    AssetBundleCache().clear();
    // The content table must go too, or equal bytes would still be answered with a bundle from the
    // previous run. References held elsewhere stay valid, as clearing drops only the tables'
    // share.
    AssetBundleRef::ForgetLoadedBundles();
    EngineWebRequestPool().Drain();
}

} // namespace qv
