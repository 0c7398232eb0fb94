#include "avatarclient/DovinaAssetRequestStreamingAssetLoader.h"

#include "avatarclient/DovinaStreamingAssets.h"

namespace qv {

std::string DovinaAssetRequestStreamingAssetLoader::AssetPath() {
    return DovinaStreamingAssets::StreamingAssetsFolder() + "/" + assetPath.Path().value_or("");
}

} // namespace qv
