/*
 * Serves files packed with the application and keeps one shared index of their paths. The index is
 * built on first demand and dropped when the assets root changes; a mutex guards the root, the
 * index and a generation counter that exposes a change during a build.
 */
#include "host/files/InternalFileHandle.h"

#include "engine/Log.h"
#include "host/files/InternalFileStream.h"

#include <mutex>

namespace qv {
namespace {

#ifdef QV_PACKED_ASSETS
constexpr const char* DEFAULT_PACKED_ASSETS = QV_PACKED_ASSETS;
#else
constexpr const char* DEFAULT_PACKED_ASSETS = "assets";
#endif

std::mutex gMutex;
std::string gRoot = DEFAULT_PACKED_ASSETS;
// Callers hold their own reference, so an index in use survives a reset.
std::shared_ptr<const CachedAssetsPath> gIndex;
unsigned gRootGeneration = 0;

} // namespace

InternalFileHandle::InternalFileHandle(std::string path)
    : path_(std::move(path)),
      extension_(ExtensionOf(path_)),
      name_(path_.substr(path_.find_last_of('/') == std::string::npos ? 0 : path_.find_last_of('/') + 1)),
      nameWithoutExtension_(WithoutExtension(path_)) {}

std::string InternalFileHandle::FullName() const {
    // Joined to the empty parent path: the relative path itself.
    return PARENT_PATH.empty() ? path_ : PARENT_PATH + "/" + path_;
}

bool InternalFileHandle::Exists() const { return CachedInternalAssetsPaths()->FileExists(path_); }

std::unique_ptr<Stream> InternalFileHandle::GetFileStream(FileMode mode) {
    try {
        return std::make_unique<InternalFileStream>(path_, mode);
    } catch (const std::exception& e) {
        LogOpenFailure(FullName(), e);
        return nullptr;
    }
}

std::optional<std::string> InternalFileHandle::GetText() {
    if (!Exists()) return std::nullopt;
    return ReadAllText(*this);
}

void InternalFileHandle::SetPackedAssetsRoot(std::string root) {
    std::lock_guard lock(gMutex);
    gRoot = root.empty() ? std::string(DEFAULT_PACKED_ASSETS) : std::move(root);
    gIndex.reset();
    // Tells a build already under way that its result belongs to the old root.
    ++gRootGeneration;
}

std::string InternalFileHandle::PackedAssetsRoot() {
    std::lock_guard lock(gMutex);
    return gRoot;
}

std::shared_ptr<const CachedAssetsPath> InternalFileHandle::CachedInternalAssetsPaths() {
    unsigned generation = 0;
    {
        std::lock_guard lock(gMutex);
        if (gIndex) return gIndex;
        generation = gRootGeneration;
    }
    // Built outside the lock: reading the index goes through this class again.
    std::shared_ptr<const CachedAssetsPath> built;
    try {
        built = CachedAssetsPath::RebuildFromFile(ASSETS_INDEX_FILE);
    } catch (const std::exception& e) {
        engine::Log::Error("Unable to read the packed-asset index " + ASSETS_INDEX_FILE + ": " + e.what());
        // This fallback is cached like a real index, so a failed read is not repeated until the
        // root is set again.
        built = std::make_shared<const CachedAssetsPath>("", true);
    }
    std::lock_guard lock(gMutex);
    if (generation != gRootGeneration) return built;  // the root moved meanwhile; not cached
    // Two threads may build at the same time; the first to get here stores its index, and the
    // other drops its own and returns the stored one.
    if (!gIndex) gIndex = std::move(built);
    return gIndex;
}

} // namespace qv
