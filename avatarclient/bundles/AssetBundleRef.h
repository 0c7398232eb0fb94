#pragma once
// One loaded bundle, shared by everyone who reached the same bytes: loads are keyed by content
// (AssetBundleHash), so an archive arriving under two names loads once. The count holds the
// holders of assets taken from it; the release that brings it to zero unloads the archive with
// every asset made from it. A bundle nobody adds to (the internal one) stays loaded. Main thread.
#include "avatarclient/bundles/DovinaAssetBundleMetadata.h"
#include "avatarclient/bundles/ISafeAssetBundleProvider.h"
#include "engine/AssetArchive.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace engine {
class Object;
}

namespace qv {

class SafeAssetBundleCreateRequest;

class AssetBundleRef : public ISafeAssetBundleProvider, public std::enable_shared_from_this<AssetBundleRef> {
public:
    // None when the bytes were not an archive (or its trailer's digest did not match), and after unloading.
    engine::AssetArchivePtr AssetBundle;
    std::int32_t ReferenceCount = 0;
    std::optional<DovinaAssetBundleMetadata> metadata;

    // A reference for an archive already loaded (none, for bytes that were no archive).
    static std::shared_ptr<AssetBundleRef> Make(engine::AssetArchivePtr archive, std::optional<DovinaAssetBundleMetadata> metadata);

    // Synchronous loads, shared by content. A file that cannot be read throws with the reason.
    static std::shared_ptr<AssetBundleRef> LoadFromFile(const std::filesystem::path& path);
    static std::shared_ptr<AssetBundleRef> LoadFromMemory(std::span<const std::uint8_t> bytes);
    // Loads on the engine's worker, shared by content; poll keepWaiting once per frame.
    static std::shared_ptr<SafeAssetBundleCreateRequest> LoadFromFileAsync(const std::filesystem::path& path);
    static std::shared_ptr<SafeAssetBundleCreateRequest> LoadFromMemoryAsync(std::vector<std::uint8_t> bytes);
    // The whole file, bounded by the kit's largest asset; throws with the reason.
    static std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path);

    std::shared_ptr<AssetBundleRef> AssetBundleReference() override { return shared_from_this(); }
    bool IsLoaded() const { return AssetBundle != nullptr && !AssetBundle->IsUnloaded(); }

    void AddRef() { ++ReferenceCount; }
    // True when this release unloaded the bundle.
    bool SafeRelease();

    // The name an empty name stands for: the trailer's primary asset, else the first asset.
    std::string GetAssetPath(const std::string& name) const;
    // The template object made from the asset (once per asset, inactive, destroyed with the
    // bundle): an "object" asset's hierarchy with its skinned renderers and data sprites, a plain
    // object for other assets; null when the bundle is not loaded, lacks the asset, the object is
    // damaged (logged) or there is no scene.
    engine::Object* LoadAsset(const std::string& name);

    // The content table: bundles loaded from bytes, dead entries included until replaced.
    static std::size_t LoadedBundleEntryCount();
    static void ForgetLoadedBundles();

private:
    // The template objects made here stay while the bundle is loaded, whatever sweeps the
    // archive's unused objects: their lifetime is the reference count's.
    std::vector<std::shared_ptr<void>> heldObjects_;

    static std::shared_ptr<AssetBundleRef> FromArchive(engine::AssetArchivePtr archive, std::optional<DovinaAssetBundleMetadata> metadata);
    friend class SafeAssetBundleCreateRequest;
};

} // namespace qv
