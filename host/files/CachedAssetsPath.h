#pragma once
// One node of the packed-asset index: the tree of folders and files packed with the application,
// read from an index file in the packed assets. Read-only once built; safe to search from any
// thread. Path and extension comparisons are exact.
#include "engine/Json.h"
#include "host/files/IFileHandle.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

class CachedAssetsPath {
public:
    // Index files nesting deeper than this (the root is level 1) are refused.
    static constexpr std::size_t MaxDepth = 256;

    CachedAssetsPath(std::string currentPath, bool isDirectory);
    ~CachedAssetsPath();
    CachedAssetsPath(const CachedAssetsPath&) = delete;
    CachedAssetsPath& operator=(const CachedAssetsPath&) = delete;

    std::string CurrentPath;  // relative to the packed-assets root, "/"-separated, the full path
    bool IsDirectory = false;
    CachedAssetsPath* Parent = nullptr;
    std::vector<std::unique_ptr<CachedAssetsPath>> Children;  // in the order of the index file

    // Reads the index file (a path inside the packed assets) through a packed-asset handle. Every
    // failure (missing file, bad JSON, a node without "entries", a bad "isDirectory", nesting
    // deeper than MaxDepth) throws.
    static std::shared_ptr<CachedAssetsPath> RebuildFromFile(const std::string& file);
    // The tree of one index node object ({"path", "isDirectory", "entries"}).
    static std::unique_ptr<CachedAssetsPath> FromJson(const engine::Json& node);

    // This node or any below it has the path.
    bool FileExists(std::string_view path) const;
    // This node or the first below it, depth first, pre-order; null when absent.
    const CachedAssetsPath* FindAssetPath(std::string_view path) const;
    // Appends a packed-asset handle for every file below this node whose extension equals a
    // filter, once per equal filter: a folder's own files first, then its sub-folders', in order.
    void FindContentInternal(std::vector<FileHandlePtr>& found, const std::vector<std::string>& filters) const;
    CachedAssetsPath& AddChildIndex(std::unique_ptr<CachedAssetsPath> child);

    engine::Json Serialize() const;
};

} // namespace qv
