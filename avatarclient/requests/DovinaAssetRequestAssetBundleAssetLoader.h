#pragma once
// Assets inside asset bundles (template objects, base models and every bundle kind of path): the
// bundle comes from a bundle request, and each asset taken holds one reference to it.
#include "avatarclient/requests/DovinaAssetRequestLoaderBase.h"

#include <memory>
#include <string>

namespace qv {

class AssetBundleRef;

class DovinaAssetRequestAssetBundleAssetLoader : public DovinaAssetRequestLoaderBase {
public:
    std::string CacheKey() override;
    void LoadSync() override;
    engine::Routine LoadAsync(ObserverPtr observer) override;
    // The bundle's location as the bundle request takes it: an asset-server address for hosted
    // paths, a file of the kit's streaming-assets folder for streaming ones, else the bundle part.
    virtual std::string BundlePath();

    // Takes the asset (an empty name: the bundle's primary asset) with one reference to the
    // bundle; throws the loader's message when the bundle or the asset is missing.
    static Result LoadSync(const std::string& path, const std::shared_ptr<AssetBundleRef>& assetBundleRef);
    static engine::Routine LoadAsync(std::string path, std::shared_ptr<AssetBundleRef> assetBundleRef, ObserverPtr observer);
};

} // namespace qv
