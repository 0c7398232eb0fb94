#pragma once
// Serves the page's own files from the page folder: the persistent copy under the persistent data
// folder when it is valid, else the packaged folder (on Android, the packed assets). Nothing
// outside the page folder is ever answered.
#include "host/platform/BuildSetting.h"
#include "host/files/CachedAssetsPath.h"
#include "host/resources/ResourceProcessorBase.h"
#include "host/platform/RuntimePlatform.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace qv {

class StaticUIAssetsProcessor : public ResourceProcessorBase {
public:
    static constexpr int CACHE_TIME = 600;
    // The index of the packed page files, inside the packed assets.
    inline static const std::string UI_INDEX_FILE = "uiIndex.json";
    // The page folder's name in the packed assets, the application's data folder and the
    // persistent data folder.
    inline static const std::string UI_FOLDER = "UserInterface";

    struct Settings {
        RuntimePlatform platform = CurrentPlatform();
        // None: the active entry of the shipped build settings (or the default entry).
        std::optional<BuildSetting> buildSetting;
        // None: read from UI_INDEX_FILE (an unreadable index counts as empty).
        std::shared_ptr<const CachedAssetsPath> cachedPaths;
        // Empty: the built-in resources folder.
        std::string applicationDataPath;
        // Empty: FilePaths::PersistentDataPath().
        std::string persistentDataPath;
        // The packaged page folder; empty: chosen by platform.
        std::string packagedFolder;
    };

    // Chooses the page folder and checks and refreshes the persistent copy (start-up waits for it).
    StaticUIAssetsProcessor();
    explicit StaticUIAssetsProcessor(Settings settings);

    bool Process(IWrappedResourceResponse& response) override;

    // Brings the persistent copy up to date; false when copying failed (the packaged folder
    // stays in use).
    bool ValidatePersistentUI(const std::string& persistentPath);
    // The file a page address names inside the page folder (a path inside the packed assets when
    // UseInternalPath), or none.
    std::optional<std::string> GetUIAssetPath(const std::string& url) const;

    const std::string& UIResourcesFolder() const { return uiResourcesFolder; }
    bool UseInternalPath() const { return useInternalPath; }
    const std::string& PersistentPath() const { return persistentPath_; }
    std::shared_ptr<const CachedAssetsPath> CachedPaths() const { return cachedPaths; }

private:
    std::optional<std::string> ResolveInFolder(const std::string& relative) const;
    std::optional<std::string> ResolveFile(const std::string& absolute) const;
    std::optional<std::string> ReadPackedBytes(const std::string& path) const;
    void CopyPacked(const CachedAssetsPath& node, const std::filesystem::path& target) const;

    std::string uiResourcesFolder;
    std::shared_ptr<const CachedAssetsPath> cachedPaths;
    bool useInternalPath = false;
    BuildSetting buildSetting_;
    std::string persistentPath_;
};

} // namespace qv
