/*
 * Gives back a held asset result once: the member is emptied before SafeRelease runs, so a
 * repeated call finds nothing.
 */
#include "avatarclient/requests/DovinaAssetDependency.h"

namespace qv {

void DovinaAssetDependency::Release() {
    if (!Asset) return;
    auto asset = std::move(Asset);
    Asset.reset();
    asset->SafeRelease();
}

void DovinaAssetDependency::OnDestroy() { Release(); }

void DovinaAssetDependency::Destroy(const DovinaAssetRequest::Result& result) {
    if (result) result->SafeRelease();
}

} // namespace qv
