#pragma once
// Holds one reference to an asset result until disposed (or destroyed).
#include "avatarclient/requests/DovinaAssetRequest.h"

namespace qv {

class DovinaAssetDependencyItem {
public:
    explicit DovinaAssetDependencyItem(DovinaAssetRequest::Result result) : Asset(std::move(result)) {}
    ~DovinaAssetDependencyItem() { Dispose(); }
    DovinaAssetDependencyItem(const DovinaAssetDependencyItem&) = delete;
    DovinaAssetDependencyItem& operator=(const DovinaAssetDependencyItem&) = delete;

    void Dispose() {
        if (!Asset) return;
        auto asset = std::move(Asset);
        Asset.reset();
        asset->SafeRelease();
    }

    DovinaAssetRequest::Result Asset;
};

} // namespace qv
