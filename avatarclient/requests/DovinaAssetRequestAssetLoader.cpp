/*
 * Loads a single file and builds the result from its bytes. LoadAsync picks the source: the cache
 * file when the key is cached, otherwise the address that AssetPath gives, which derived loaders
 * override. LoadRemoteAssetAsync then reads a local file directly or downloads through the shared
 * pool, and both branches pass their bytes to Report. Downloaded bytes reach the disk cache only
 * after Report has accepted them.
 */
#include "avatarclient/requests/DovinaAssetRequestAssetLoader.h"

#include "engine/HttpRequest.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace qv {
namespace {

bool IsTextureType(DovinaAssetRequest::AssetType type) {
    using T = DovinaAssetRequest::AssetType;
    return type == T::Texture || type == T::TextureWithChunk || type == T::HalfTexture || type == T::QuadTexture;
}

bool StartsWithNoCase(const std::string& text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    }
    return true;
}

// A local file, bounded in size; throws with the path when it cannot be read.
std::vector<std::uint8_t> ReadLocalFile(const std::string& path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) throw std::runtime_error("Could not find file \"" + path + "\"");
    // Checked before the buffer is allocated, so an oversized file never costs its memory.
    if (size > DovinaAssetRequestLoaderBase::kMaxAssetBytes) throw std::runtime_error("file too large: " + path);
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
        throw std::runtime_error("cannot read " + path);
    }
    return bytes;
}

} // namespace

DovinaEngineWebRequestPool& DovinaAssetRequestAssetLoader::EngineWebRequestPool() {
    static DovinaEngineWebRequestPool pool;
    return pool;
}

std::string DovinaAssetRequestAssetLoader::CacheKey() {
    if (!cacheKey.empty()) return cacheKey;
    if (assetPath.CacheKey() && !assetPath.CacheKey()->empty()) return cacheKey = *assetPath.CacheKey();
    // Without a given key, the base class derives one from the path part and keeps it.
    return DovinaAssetRequestLoaderBase::CacheKey();
}

std::string DovinaAssetRequestAssetLoader::AssetPath() {
    if (assetPath.AssetBundle() && !assetPath.AssetBundle()->empty()) return *assetPath.AssetBundle();
    return assetPath.Path().value_or("");
}

void DovinaAssetRequestAssetLoader::LoadSync() {
    if (assetPath.Type() == DovinaAssetPathType::Local && assetPath.Path() && !assetPath.Path()->empty()) {
        std::error_code ec;
        // A missing local file fails at once, with the loader complete; an existing one goes on to
        // the cache lookup and, when that finds nothing, to LoadAsync.
        if (!std::filesystem::is_regular_file(*assetPath.Path(), ec)) {
            Exception = "Could not find file \"" + *assetPath.Path() + "\"";
            IsCompleted = true;
            return;
        }
    }
    CompleteFromCache(CacheKey());
}

engine::Routine DovinaAssetRequestAssetLoader::LoadAsync(ObserverPtr observer) {
    std::string address = AssetPath();
    const std::string key = CacheKey();
    // A key that is cached by now replaces the address with the path of its cache file.
    if (DovinaAssetRequest::ContainsCache(key)) address = DovinaAssetRequest::GetCachePath(key);
    // Awaited as a named routine: GCC 12 destroys temporaries of a co_await expression twice.
    engine::Routine load = LoadRemoteAssetAsync(std::move(address), key, assetType, observer);
    co_await load;
}

bool DovinaAssetRequestAssetLoader::Report(std::vector<std::uint8_t> bytes, AssetType assetType, const ObserverPtr& observer) {
    if (bytes.empty()) {
        observer->Error("Invalid data bytes(0)");
        return false;
    }
    auto built = RequestResult::FromBytes(std::move(bytes), assetType, true);
    // Only texture types need a built asset here; for other types non-empty bytes are enough to
    // return true.
    if (IsTextureType(assetType) && !built->HasAsset()) {
        observer->Error("Invalid data bytes(0)");
        return false;
    }
    observer->Next(built);
    return true;
}

engine::Routine DovinaAssetRequestAssetLoader::LoadRemoteAssetAsync(std::string address, std::string cacheKey, AssetType assetType,
                                                                  ObserverPtr observer) {
    const bool remote = address.find("://") != std::string::npos;
    if (!remote || StartsWithNoCase(address, "file://")) {
        // A local read: the kit's own files and the disk cache, never copied into the cache.
        const std::string path = remote ? address.substr(7) : address;
        if (Report(ReadLocalFile(path), assetType, observer)) observer->Completed();
        co_return;
    }
    if (!StartsWithNoCase(address, "http://") && !StartsWithNoCase(address, "https://")) {
        observer->Error("unsupported address: " + address);
        co_return;
    }
    std::shared_ptr<engine::HttpRequest> request = engine::HttpRequest::Get(address);
    request->SetTimeout(WebRequestTimeout());
    request->SetMaxBodyBytes(kMaxAssetBytes);
    // Passed as a function because the flag can change while the transfer is awaited; the captured
    // pointer keeps the observer alive.
    std::function<bool()> cancelled = [observer] { return observer->cancelled; };
    engine::Routine send = EngineWebRequestPool().SendWebRequest(request, cancelled);
    co_await send;
    if (observer->cancelled) co_return;
    if (!request->Succeeded()) {
        observer->Error(request->Error());
        co_return;
    }
    const std::string& body = request->Body();
    std::vector<std::uint8_t> bytes(body.begin(), body.end());
    // Report takes the bytes over, so the cache needs its own copy; without a key no copy is made
    // and nothing is saved.
    std::vector<std::uint8_t> kept = cacheKey.empty() ? std::vector<std::uint8_t>{} : bytes;
    bool made = false;
    try {
        made = Report(std::move(bytes), assetType, observer);
    } catch (const std::exception& e) {
        // An exception while the result is built becomes the load's error, and the save below is
        // skipped.
        observer->Error(e.what());
        co_return;
    }
    if (made && !kept.empty()) DovinaAssetRequest::SaveCache(cacheKey, kept);
    if (made) observer->Completed();
}

} // namespace qv
