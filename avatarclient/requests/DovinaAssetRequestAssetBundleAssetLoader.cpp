/*
 * Turns a bundle path into one asset taken from that bundle. The synchronous attempt answers only
 * when the bundle is in the disk cache or is a plain local file; otherwise the loader stays
 * incomplete and the routine opens a bundle request and waits for it. Both ways end in a static
 * overload that takes a reference to the bundle, looks the asset up, and either hands both to a
 * result or gives the reference back.
 */
#include "avatarclient/requests/DovinaAssetRequestAssetBundleAssetLoader.h"

#include "avatarclient/bundles/AssetBundleRef.h"
#include "avatarclient/bundles/DovinaAssetBundleRequest.h"
#include "avatarclient/web/DovinaService.h"
#include "avatarclient/requests/DovinaStreamingAssets.h"
#include "engine/Object.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace qv {
namespace {

std::string AllAssets(const AssetBundleRef& bundle) {
    std::string out;
    for (const auto& name : bundle.AssetBundle->GetAllAssetNames()) {
        if (!out.empty()) out += "\n";
        out += name;
    }
    return out;
}

DovinaRequestResult::Asset AssetOf(engine::Object* object) {
    return DovinaEngineAsset{engine::Ref<engine::Object>(object), {}, false};
}

} // namespace

std::string DovinaAssetRequestAssetBundleAssetLoader::CacheKey() {
    // A key already set wins, then a non-empty key of the path, then the bundle part. LoadSync and
    // the bundle request both use this key, so they look at the same cache entry.
    if (!cacheKey.empty()) return cacheKey;
    if (assetPath.CacheKey() && !assetPath.CacheKey()->empty()) return cacheKey = *assetPath.CacheKey();
    return cacheKey = assetPath.AssetBundle().value_or("");
}

std::string DovinaAssetRequestAssetBundleAssetLoader::BundlePath() {
    const std::string bundle = assetPath.AssetBundle().value_or("");
    using K = DovinaAssetPathType;
    switch (assetPath.Type()) {
    case K::HostedAsset:
    // An empty bundle part gives an empty location here, without asking for the address of an
    // empty id.
    case K::HostedAssetBundleAsset: return bundle.empty() ? std::string() : DovinaService::GetAssetURL(bundle);
    case K::StreamingAsset:
    case K::StreamingAssetBundleAsset: return DovinaStreamingAssets::StreamingAssetsFolder() + "/" + bundle;
    default: return bundle;
    }
}

DovinaAssetRequestLoaderBase::Result DovinaAssetRequestAssetBundleAssetLoader::LoadSync(const std::string& path,
                                                                                     const std::shared_ptr<AssetBundleRef>& assetBundleRef) {
    if (!assetBundleRef || !assetBundleRef->IsLoaded()) throw std::runtime_error("[LoadSync]asset bundle can't load");
    // Taken before the lookup, so that the reference is already held when the result is built; the
    // failure path below must give it back.
    assetBundleRef->AddRef();
    engine::Object* object = assetBundleRef->LoadAsset(path);
    if (object == nullptr) {
        // The names are read from the bundle itself, so they are collected before the release.
        const std::string all = AllAssets(*assetBundleRef);
        assetBundleRef->SafeRelease();
        throw std::runtime_error("[LoadSync] asset can't load : " + path + "\n[All Assets]\n" + all);
    }
    return std::make_shared<RequestResult>(AssetOf(object), assetBundleRef, true);
}

void DovinaAssetRequestAssetBundleAssetLoader::LoadSync() {
    try {
        const std::string key = CacheKey();
        const std::string bundle = assetPath.AssetBundle().value_or("");
        std::error_code ec;
        std::shared_ptr<AssetBundleRef> ref;
        if (!key.empty() && DovinaAssetRequest::ContainsCache(key)) {
            ref = DovinaAssetBundleRequest::LoadFromCache(key);
        } else if (!bundle.empty() && bundle.find("://") == std::string::npos && std::filesystem::is_regular_file(bundle, ec)) {
            ref = DovinaAssetBundleRequest::LoadFromFile(bundle, std::string());
        } else {
            // Neither cached nor a local file: IsCompleted stays false, which leaves the load to
            // LoadAsync.
            return;
        }
        IsCompleted = true;
        result = LoadSync(assetPath.Path().value_or(""), ref);
    } catch (const std::exception& e) {
        // A null or unloaded bundle, or a missing asset, ends here: the attempt counts as
        // complete, with the message in Exception and no result.
        IsCompleted = true;
        Exception = e.what();
    }
}

engine::Routine DovinaAssetRequestAssetBundleAssetLoader::LoadAsync(ObserverPtr observer) {
    auto request = DovinaAssetBundleRequest::Create(BundlePath(), CacheKey());
    // The bundle request ends on its own: its transfer and its load both have time-outs.
    while (request->keepWaiting()) co_await engine::NextFrame{};
    // The wait above runs to the end of the request even after a cancel; this check then stops
    // before an asset reference is taken.
    if (observer->cancelled) co_return;
    if (request->exception) {
        observer->Error(*request->exception);
        co_return;
    }
    engine::Routine load = LoadAsync(assetPath.Path().value_or(""), request->assetBundleRef(), observer);
    co_await load;
}

engine::Routine DovinaAssetRequestAssetBundleAssetLoader::LoadAsync(std::string path, std::shared_ptr<AssetBundleRef> assetBundleRef,
                                                                    ObserverPtr observer) {
    if (!assetBundleRef || !assetBundleRef->IsLoaded()) {
        observer->Error("[LoadAsync] asset bundle can't load");
        co_return;
    }
    assetBundleRef->AddRef();
    // The archive is in memory once loaded, so the asset is at hand in this step.
    engine::Object* object = assetBundleRef->LoadAsset(path);
    if (object == nullptr) {
        const std::string all = AllAssets(*assetBundleRef);
        assetBundleRef->SafeRelease();
        observer->Error("[LoadAsync] asset can't load : " + path + "\n[All Assets]\n" + all);
        co_return;
    }
    observer->Next(std::make_shared<RequestResult>(AssetOf(object), assetBundleRef, true));
    observer->Completed();
}

} // namespace qv
