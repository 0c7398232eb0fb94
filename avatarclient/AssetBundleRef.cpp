#include "avatarclient/AssetBundleRef.h"

#include "avatarclient/AssetBundleHashComparer.h"
#include "avatarclient/DovinaAssetRequestLoaderBase.h"
#include "avatarclient/SafeAssetBundleCreateRequest.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Ref.h"
#include "engine/Scene.h"

#include <fstream>
#include <stdexcept>
#include <system_error>
#include <unordered_map>

namespace qv {
namespace {

using LoadedTable = std::unordered_map<AssetBundleHash, std::shared_ptr<ISafeAssetBundleProvider>, AssetBundleHashComparer, AssetBundleHashComparer>;

LoadedTable& LoadedAssetBundles() {
    static LoadedTable table = [] {
        LoadedTable t;
        t.reserve(10);
        return t;
    }();
    return table;
}

// The reference of a table entry when its archive is still loaded.
std::shared_ptr<AssetBundleRef> LiveEntry(const AssetBundleHash& key) {
    auto& table = LoadedAssetBundles();
    auto it = table.find(key);
    if (it == table.end() || !it->second) return nullptr;
    auto ref = it->second->AssetBundleReference();
    return ref && ref->IsLoaded() ? ref : nullptr;
}

} // namespace

std::shared_ptr<AssetBundleRef> AssetBundleRef::FromArchive(engine::AssetArchivePtr archive, std::optional<DovinaAssetBundleMetadata> metadata) {
    if (archive && metadata && !metadata->digestMatches) {
        engine::Log::Warning("asset bundle refused: its trailer's digest does not match the archive");
        archive->Unload(true);
        archive.reset();
    }
    auto ref = std::make_shared<AssetBundleRef>();
    ref->AssetBundle = std::move(archive);
    ref->metadata = std::move(metadata);
    return ref;
}

std::shared_ptr<AssetBundleRef> AssetBundleRef::Make(engine::AssetArchivePtr archive, std::optional<DovinaAssetBundleMetadata> metadata) {
    return FromArchive(std::move(archive), std::move(metadata));
}

std::vector<std::uint8_t> AssetBundleRef::ReadFile(const std::filesystem::path& path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) throw std::runtime_error("cannot read the bundle file " + path.string() + ": " + ec.message());
    if (size > DovinaAssetRequestLoaderBase::kMaxAssetBytes) throw std::runtime_error("bundle file too large: " + path.string());
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    std::ifstream in(path, std::ios::binary);
    if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
        throw std::runtime_error("cannot read the bundle file " + path.string());
    }
    return bytes;
}

std::shared_ptr<AssetBundleRef> AssetBundleRef::LoadFromFile(const std::filesystem::path& path) { return LoadFromMemory(ReadFile(path)); }

std::shared_ptr<AssetBundleRef> AssetBundleRef::LoadFromMemory(std::span<const std::uint8_t> bytes) {
    const AssetBundleHash key = AssetBundleHash::Of(bytes);
    if (auto live = LiveEntry(key)) return live;
    auto ref = FromArchive(engine::AssetArchive::TryLoadFromMemory(bytes, key.ArchiveName()), DovinaAssetBundleMetadata::Parse(bytes));
    LoadedAssetBundles()[key] = ref;
    return ref;
}

std::shared_ptr<SafeAssetBundleCreateRequest> AssetBundleRef::LoadFromFileAsync(const std::filesystem::path& path) {
    return LoadFromMemoryAsync(ReadFile(path));
}

std::shared_ptr<SafeAssetBundleCreateRequest> AssetBundleRef::LoadFromMemoryAsync(std::vector<std::uint8_t> bytes) {
    const AssetBundleHash key = AssetBundleHash::Of(bytes);
    auto& table = LoadedAssetBundles();
    if (auto live = LiveEntry(key)) {
        if (auto running = std::dynamic_pointer_cast<SafeAssetBundleCreateRequest>(table[key])) return running;
        return std::make_shared<SafeAssetBundleCreateRequest>(live);
    }
    auto request = std::make_shared<SafeAssetBundleCreateRequest>(std::move(bytes), key.ArchiveName());
    table[key] = request;
    return request;
}

bool AssetBundleRef::SafeRelease() {
    --ReferenceCount;
    if (ReferenceCount > 0 || !AssetBundle) return false;
    auto archive = std::move(AssetBundle);
    archive->Unload(true);
    heldObjects_.clear();
    ReferenceCount = 0;
    return true;
}

std::string AssetBundleRef::GetAssetPath(const std::string& name) const {
    if (!name.empty() || !IsLoaded()) return name;
    if (metadata && metadata->primaryAssetPath && !metadata->primaryAssetPath->empty()) return *metadata->primaryAssetPath;
    const auto names = AssetBundle->GetAllAssetNames();
    return names.empty() ? std::string() : names.front();
}

engine::Object* AssetBundleRef::LoadAsset(const std::string& name) {
    if (!IsLoaded()) return nullptr;
    const std::string chosen = GetAssetPath(name);
    if (!AssetBundle->Contains(chosen)) return nullptr;
    if (auto made = AssetBundle->GetLoadedObject<engine::Ref<engine::Object>>(chosen)) {
        if (auto* object = made->Get()) return object;
    }
    engine::Scene* scene = engine::Scene::Current();
    if (scene == nullptr) return nullptr;
    engine::Object* object = scene->CreateObject(chosen);
    object->SetActive(false);
    auto handle = std::make_shared<engine::Ref<engine::Object>>(object);
    heldObjects_.push_back(handle);
    AssetBundle->RegisterObject(chosen, handle, [handle] {
        if (auto* live = handle->Get()) live->GetScene().DestroyImmediate(live);
    });
    return object;
}

std::size_t AssetBundleRef::LoadedBundleEntryCount() { return LoadedAssetBundles().size(); }

void AssetBundleRef::ForgetLoadedBundles() { LoadedAssetBundles().clear(); }

} // namespace qv
