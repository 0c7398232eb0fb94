/*
 * Joins the folder and the path part, so folder "/s" and path "a.png" give "/s/a.png".
 */
#include "avatarclient/requests/DovinaAssetRequestStreamingAssetLoader.h"

#include "avatarclient/requests/DovinaStreamingAssets.h"

namespace qv {

std::string DovinaAssetRequestStreamingAssetLoader::AssetPath() {
    return DovinaStreamingAssets::StreamingAssetsFolder() + "/" + assetPath.Path().value_or("");
}

} // namespace qv
