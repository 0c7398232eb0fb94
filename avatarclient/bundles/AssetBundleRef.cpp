/*
 * Loads asset archives from files or memory, shares them by content, and makes template objects
 * from their assets. File loads read all the bytes and go on to the memory loads, which hash them
 * and look in one table for a live entry before loading. The table holds either finished
 * references or asynchronous requests, both reached through the provider interface. Templates are
 * made on demand in the current scene and remembered in the archive, and the last release unloads
 * the archive together with them.
 */
#include "avatarclient/bundles/AssetBundleRef.h"

#include "avatarclient/bundles/AssetBundleHashComparer.h"
#include "avatarclient/requests/DovinaAssetRequestLoaderBase.h"
#include "avatarclient/requests/DovinaSpriteComponent.h"
#include "avatarclient/bundles/SafeAssetBundleCreateRequest.h"
#include "engine/ArchiveObjects.h"
#include "engine/Texture.h"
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
    // An empty provider, a provider with no reference yet and an unloaded archive all count as
    // dead, so the caller loads afresh and overwrites the entry.
    if (it == table.end() || !it->second) return nullptr;
    auto ref = it->second->AssetBundleReference();
    return ref && ref->IsLoaded() ? ref : nullptr;
}

// A text member, or empty when absent or not a text.
std::string TextOf(const engine::Json& json, const char* key) {
    auto it = json.find(key);
    return it != json.end() && it->is_string() ? it->get<std::string>() : std::string();
}

} // namespace

std::shared_ptr<AssetBundleRef> AssetBundleRef::FromArchive(engine::AssetArchivePtr archive, std::optional<DovinaAssetBundleMetadata> metadata) {
    // A digest mismatch turns the archive into none but still returns a reference, so callers must
    // ask IsLoaded rather than test the pointer. Without a trailer there is no digest to compare
    // and the archive is kept.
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
    // Checked before the buffer is allocated, so an oversized file costs no memory.
    if (size > DovinaAssetRequestLoaderBase::kMaxAssetBytes) throw std::runtime_error("bundle file too large: " + path.string());
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    std::ifstream in(path, std::ios::binary);
    // A file that shrank after it was measured gives a short read, which ends up here as well.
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
    // Stored even when the load failed. LiveEntry treats such an entry as dead, so the same bytes
    // are tried again next time.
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
        // The live entry may be an earlier request, which is handed out again, or a plain
        // reference left by LoadFromMemory, which is wrapped so that the caller can poll it in the
        // same way.
        if (auto running = std::dynamic_pointer_cast<SafeAssetBundleCreateRequest>(table[key])) return running;
        return std::make_shared<SafeAssetBundleCreateRequest>(live);
    }
    // The key was computed before this point because the bytes are moved away here.
    auto request = std::make_shared<SafeAssetBundleCreateRequest>(std::move(bytes), key.ArchiveName());
    table[key] = request;
    return request;
}

bool AssetBundleRef::SafeRelease() {
    // With two holders the first release leaves 1 and returns false, and the second reaches 0 and
    // unloads. A loaded bundle that was never added to goes to -1, which also unloads it, and the
    // count is then put back to 0.
    --ReferenceCount;
    if (ReferenceCount > 0 || !AssetBundle) return false;
    // Moved out of the member first, so IsLoaded is already false for any code that runs during
    // the unload.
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
    const engine::ArchiveAsset* asset = AssetBundle->FindAsset(chosen);
    if (asset == nullptr) return nullptr;
    // The template is remembered under the resolved name, so an empty name and the primary asset's
    // own name give the same object. If that object has since been destroyed, the handle yields
    // null and a new one is made.
    if (auto made = AssetBundle->GetLoadedObject<engine::Ref<engine::Object>>(chosen)) {
        if (auto* object = made->Get()) return object;
    }
    engine::Scene* scene = engine::Scene::Current();
    if (scene == nullptr) return nullptr;
    engine::Object* object = nullptr;
    // Owns the stored object and its textures until they pass to heldObjects_ below. The sprites
    // keep bare texture pointers, so dropping these would leave them dangling.
    std::vector<std::shared_ptr<void>> held;
    if (asset->type == "object") {
        // A damaged object (or one naming what the bundle lacks) is no asset: the loader reports it.
        try {
            auto stored = engine::ArchiveObjects::LoadObject(*AssetBundle, chosen);
            held.push_back(stored);
            // The data sprites' textures first: nothing is made from an object that names a bad one.
            std::unordered_map<std::string, engine::Texture2D*> textures;
            for (const auto& node : stored->nodes) {
                for (const auto& component : node.components) {
                    if (TextOf(component, "type") != "DovinaSpriteComponent" || !component.contains("texture")) continue;
                    if (!component["texture"].is_string()) throw std::runtime_error("a sprite names its texture by a non-text");
                    const std::string textureName = component["texture"].get<std::string>();
                    auto texture = engine::ArchiveObjects::LoadTexture(*AssetBundle, textureName);
                    textures[textureName] = texture.get();
                    held.push_back(std::move(texture));
                }
            }
            object = engine::ArchiveObjects::Instantiate(*scene, *stored, nullptr, [&](engine::Object& owner, const engine::Json& component) {
                if (TextOf(component, "type") != "DovinaSpriteComponent") return;
                auto* sprite = owner.AddComponent<DovinaSpriteComponent>();
                sprite->spriteName = TextOf(component, "spriteName");
                // A sprite that names no texture keeps its default one. A name that is present was
                // loaded in the pass above, or that pass threw.
                if (auto it = textures.find(TextOf(component, "texture")); it != textures.end()) sprite->texture = it->second;
                sprite->SetEnabled(false);
            });
        } catch (const std::exception& e) {
            engine::Log::Error("asset bundle asset '" + chosen + "' can't be made: " + e.what());
            return nullptr;
        }
    } else {
        object = scene->CreateObject(chosen);
    }
    object->SetActive(false);
    auto handle = std::make_shared<engine::Ref<engine::Object>>(object);
    heldObjects_.push_back(handle);
    heldObjects_.insert(heldObjects_.end(), held.begin(), held.end());
    // The archive gets a callback that destroys the template. It goes through the handle because
    // the object may already be gone, in which case nothing is done.
    AssetBundle->RegisterObject(chosen, handle, [handle] {
        if (auto* live = handle->Get()) live->GetScene().DestroyImmediate(live);
    });
    return object;
}

std::size_t AssetBundleRef::LoadedBundleEntryCount() { return LoadedAssetBundles().size(); }

void AssetBundleRef::ForgetLoadedBundles() { LoadedAssetBundles().clear(); }

} // namespace qv
