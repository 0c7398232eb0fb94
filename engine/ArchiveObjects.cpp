#include "engine/ArchiveObjects.h"

#include "engine/Log.h"
#include "engine/JsonParse.h"

namespace engine {
namespace {

std::optional<Json> ParseJson(const ArchiveAsset& asset) {
    try {
        return engine::ParseJson(asset.bytes.begin(), asset.bytes.end());
    } catch (const Json::exception& e) {
        Log::Error("Archive asset \"" + asset.name + "\" is not JSON: " + e.what());
        return std::nullopt;
    }
}

std::shared_ptr<ArchiveObject> MakeObject(const ArchiveAsset& asset) {
    auto json = ParseJson(asset);
    if (!json || !json->is_object()) return nullptr;
    auto object = std::make_shared<ArchiveObject>();
    object->name = json->value("name", asset.name);
    for (const Json& c : json->value("components", Json::array())) {
        if (!c.is_object() || c.value("type", std::string()) != "LightingDataContainer") continue;
        object->lightingData = std::make_shared<LightingDataContainer>();
        if (c.contains("lightProbe")) object->lightingData->LightProbe = LightProbes::FromJson(c.at("lightProbe"));
    }
    return object;
}

std::shared_ptr<AnimationClip> MakeClip(const ArchiveAsset& asset) {
    auto json = ParseJson(asset);
    return json ? AnimationClip::FromJson(*json) : nullptr;
}

} // namespace

std::vector<ArchiveLoadedAsset> ArchiveObjects::LoadAllAssets(AssetArchive& archive) {
    std::vector<ArchiveLoadedAsset> out;
    for (const std::string& name : archive.GetAllAssetNames()) {
        const ArchiveAsset* asset = archive.FindAsset(name);
        if (!asset) continue;
        ArchiveLoadedAsset loaded;
        loaded.name = name;
        if (asset->type == "object") {
            loaded.object = archive.LoadObject<ArchiveObject>(name, MakeObject);
            if (!loaded.object) continue;
        } else if (asset->type == "clip") {
            loaded.clip = archive.LoadObject<AnimationClip>(name, MakeClip);
            if (!loaded.clip) continue;
        } else {
            continue;
        }
        out.push_back(std::move(loaded));
    }
    return out;
}

} // namespace engine
