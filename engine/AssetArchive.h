#pragma once
// Asset archives: a file (or a block of memory) holding named assets, each a run of bytes with a
// type name ("text", "json", "png", ...). Archives come from download servers, so every length,
// count and offset is checked on load and a damaged archive is refused with an AssetArchiveError.
//
// Layout (little-endian unless marked):
//   "QVAsset\0"  u16 version (2)  u16 flags (0)  two NUL-terminated texts (maker, revision)
//   u64 big-endian archive size N (header, table and data; bytes after N are a trailer for others)
//   u32 asset count  u64 table size in bytes
//   table:  per asset u16 name length, name, u16 type length, type, u64 offset, u64 size, u32 CRC-32
//   data:   the assets' bytes up to N; offsets count from the start of the data area. Assets lie
//           in table order and never share bytes.
//
// An archive is shared by reference count (AssetArchivePtr). Objects made from its assets can be
// kept in its loaded-object registry; they leave with the archive when it is unloaded with its
// objects, and Assets::UnloadUnusedAssets drops those that nothing else holds.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class AssetArchiveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ArchiveAsset {
    std::string name;
    std::string type;
    std::vector<std::uint8_t> bytes;
};

class AssetArchive;
using AssetArchivePtr = std::shared_ptr<AssetArchive>;
class AssetArchiveRequest;
using AssetArchiveRequestPtr = std::shared_ptr<AssetArchiveRequest>;

class AssetArchive {
public:
    static constexpr char kMagic[8] = {'Q', 'V', 'A', 's', 's', 'e', 't', '\0'};
    static constexpr std::uint16_t kVersion = 2;
    // The texts our writer puts in the header; readers skip them.
    static constexpr char kMakerText[] = "quorvane";
    static constexpr char kRevisionText[] = "2.0";
    // Offsets of the header's fields as our writer lays them out.
    static constexpr std::size_t kArchiveSizeOffset = 12 + sizeof kMakerText + sizeof kRevisionText;
    static constexpr std::size_t kHeaderSize = kArchiveSizeOffset + 8 + 4 + 8;
    // A header text longer than this marks a damaged archive.
    static constexpr std::size_t kMaxHeaderText = 256;
    // A name or type longer than this, or more assets than this, marks a damaged archive.
    static constexpr std::size_t kMaxNameLength = 4096;
    static constexpr std::size_t kMaxAssets = 1u << 20;

    // Blocking loads. Throw AssetArchiveError naming what is wrong (and the archive's name).
    static AssetArchivePtr LoadFromMemory(std::span<const std::uint8_t> bytes, std::string archiveName = "memory");
    static AssetArchivePtr LoadFromFile(const std::filesystem::path& path);
    // The same without throwing: null, with the reason in *error when given.
    static AssetArchivePtr TryLoadFromMemory(std::span<const std::uint8_t> bytes, std::string archiveName,
                                             std::string* error = nullptr);
    static AssetArchivePtr TryLoadFromFile(const std::filesystem::path& path, std::string* error = nullptr);
    // Asynchronous loads on a worker thread; poll the request once per frame.
    static AssetArchiveRequestPtr LoadFromFileAsync(const std::filesystem::path& path);
    static AssetArchiveRequestPtr LoadFromMemoryAsync(std::vector<std::uint8_t> bytes, std::string archiveName = "memory");
    // Test seam: runs on the worker of every asynchronous memory load before it parses.
    static void SetAsyncParseHookForTesting(std::function<void()> hook);

    // Every archive that is loaded and not unloaded, in load order.
    static std::vector<AssetArchivePtr> GetAllLoadedArchives();

    AssetArchive(const AssetArchive&) = delete;
    AssetArchive& operator=(const AssetArchive&) = delete;
    ~AssetArchive();

    const std::string& Name() const { return name_; }
    // In archive order; empty once unloaded.
    std::vector<std::string> GetAllAssetNames() const;
    std::size_t AssetCount() const;
    bool Contains(std::string_view name) const;
    // Null when absent or unloaded. Valid until Unload.
    const ArchiveAsset* FindAsset(std::string_view name) const;
    std::optional<std::string> LoadText(std::string_view name) const;
    std::optional<std::vector<std::uint8_t>> LoadBytes(std::string_view name) const;

    // The loaded-object registry. RegisterObject replaces an object of the same name (whose unload
    // action then runs). The unload action runs when the archive is unloaded with its objects.
    void RegisterObject(const std::string& name, std::shared_ptr<void> object, std::function<void()> onUnload = {});
    std::shared_ptr<void> GetLoadedObject(std::string_view name) const;
    template <class T>
    std::shared_ptr<T> GetLoadedObject(std::string_view name) const {
        return std::static_pointer_cast<T>(GetLoadedObject(name));
    }
    // The object already made from the asset, or a new one from make (registered); null when the
    // asset is absent or make gives null.
    template <class T>
    std::shared_ptr<T> LoadObject(std::string_view name, const std::function<std::shared_ptr<T>(const ArchiveAsset&)>& make) {
        if (auto existing = GetLoadedObject(name)) return std::static_pointer_cast<T>(existing);
        const ArchiveAsset* asset = FindAsset(name);
        if (!asset || !make) return nullptr;
        std::shared_ptr<T> made = make(*asset);
        if (made) RegisterObject(std::string(name), made);
        return made;
    }
    std::size_t LoadedObjectCount() const;
    // Drops registry entries that nothing outside the registry holds; their unload actions run.
    std::size_t ReleaseUnusedObjects();

    // Frees the assets' bytes and leaves the loaded-archive list. With unloadAllLoadedObjects the
    // registry's objects go too (their unload actions run); without, holders keep theirs.
    void Unload(bool unloadAllLoadedObjects);
    bool IsUnloaded() const;

private:
    AssetArchive() = default;
    static AssetArchivePtr Parse(std::span<const std::uint8_t> bytes, std::string archiveName);
    static void Track(const AssetArchivePtr& archive);

    struct LoadedObject {
        std::shared_ptr<void> object;
        std::function<void()> onUnload;
    };

    std::string name_;
    mutable std::mutex mutex_;
    std::vector<ArchiveAsset> assets_;
    std::map<std::string, std::size_t, std::less<>> index_;
    std::map<std::string, LoadedObject, std::less<>> objects_;
    bool unloaded_ = false;
};

// A load in progress. Poll IsDone once per frame (or Wait); Archive is null after a failure,
// with the reason in Error.
class AssetArchiveRequest {
public:
    ~AssetArchiveRequest();
    bool IsDone() const;
    // 0 until the load ends, then 1.
    float Progress() const { return IsDone() ? 1.0f : 0.0f; }
    void Wait();
    // Gives the load up without waiting for it: the worker finishes on its own and unloads what it
    // read; Archive stays null. For aborts on the main thread, which must not block on a parse.
    void Abandon();
    bool IsAbandoned() const;
    AssetArchivePtr Archive() const;
    std::string Error() const;

    // Opaque; public so that the loads' workers can reach it.
    struct State;

private:
    friend class AssetArchive;
    AssetArchiveRequest();
    std::shared_ptr<State> state_;
};

} // namespace engine
