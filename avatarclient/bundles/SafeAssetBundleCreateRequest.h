#pragma once
// A bundle loading from bytes on the engine's worker, or one already at hand. Asking for its
// reference finishes a load still running.
#include "avatarclient/bundles/DovinaAssetBundleMetadata.h"
#include "avatarclient/bundles/ISafeAssetBundleProvider.h"
#include "engine/AssetArchive.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qv {

class SafeAssetBundleCreateRequest : public ISafeAssetBundleProvider {
public:
    explicit SafeAssetBundleCreateRequest(std::shared_ptr<AssetBundleRef> ready);
    SafeAssetBundleCreateRequest(std::vector<std::uint8_t> bytes, std::string archiveName);

    // True while the engine's load runs; once it is done the reference is made.
    bool keepWaiting();
    std::shared_ptr<AssetBundleRef> AssetBundleReference() override;

private:
    void Make();

    std::shared_ptr<AssetBundleRef> _assetBundleRef;
    engine::AssetArchiveRequestPtr _request;
    std::optional<DovinaAssetBundleMetadata> _metadata;
};

} // namespace qv
