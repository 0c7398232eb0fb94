#pragma once
// The engine objects an asset archive holds, made from its assets: "object" assets (JSON: {"name",
// "components": [{"type": "LightingDataContainer", "lightProbe": light probes JSON}]}) and "clip"
// assets (animation clip JSON). Objects are kept in the archive's loaded-object registry, so they
// leave with it when it is unloaded with its objects.
#include "engine/AnimationClip.h"
#include "engine/AssetArchive.h"
#include "engine/LightProbes.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {

// An object stored in an archive, with the data components it carries.
class ArchiveObject {
public:
    std::string name;
    std::shared_ptr<LightingDataContainer> lightingData;

    // Null when it has none.
    const LightingDataContainer* GetLightingDataContainer() const { return lightingData.get(); }
};

struct ArchiveLoadedAsset {
    std::string name;
    std::shared_ptr<ArchiveObject> object;  // "object" assets
    std::shared_ptr<AnimationClip> clip;    // "clip" assets
};

class ArchiveObjects {
public:
    // Every object and clip of the archive, in archive order; assets of other types and ones that
    // do not parse (logged) are left out.
    static std::vector<ArchiveLoadedAsset> LoadAllAssets(AssetArchive& archive);
};

} // namespace engine
