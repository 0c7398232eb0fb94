#pragma once
// The list of build configurations shipped as the resource "BuildSettings/BuildSettings": a JSON
// object whose "QuorvaneBuildOptions" is an array of BuildSetting objects. Main thread only,
// except Load, which may be called from any thread.
#include "engine/Json.h"
#include "host/platform/BuildSetting.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

class QuorvaneBuildSettings {
public:
    static constexpr std::string_view RESOURCE_PATH = "BuildSettings/BuildSettings";
    // Build-time texts: the page sources in the source tree, and where the asset is kept.
    inline static const std::string FrontendModuleDirectory = "ui";
    inline static const std::string AssetSavePath = "resources/BuildSettings/BuildSettings.json";

    // nullopt when the asset has no list at all.
    std::optional<std::vector<BuildSetting>> QuorvaneBuildOptions;

    // The shared asset, read once from the built-in resources; nullptr when the resource is missing
    // or not JSON (and then tried again on the next call).
    static std::shared_ptr<QuorvaneBuildSettings> Load();
    // Forgets the shared asset so that the next Load reads the resource again.
    static void Unload();
    static std::shared_ptr<QuorvaneBuildSettings> FromJson(const engine::Json& json);
    engine::Json ToJson() const;

    // The first active entry. With none active, the first entry becomes active; an empty list gets
    // the default entry appended. nullptr when there is no list. The pointer stays valid until
    // the list itself is changed.
    BuildSetting* GetActiveBuildSetting();
    BuildSetting* RetrieveBuildSetting(std::string_view niceName);
    // Every entry's Active becomes whether its BundleIdentifier equals id.
    void SetActiveBuildSetting(std::string_view id);
    void ResetAllActiveStates();
    // Settings are only written by the build pipeline.
    void SaveChanges() {}

    static BuildSetting ConstructDefaultBuildSetting();
};

} // namespace qv
