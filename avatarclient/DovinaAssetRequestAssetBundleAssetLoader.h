#pragma once
// Assets inside asset bundles (template objects, base models and every bundle kind of path).
// Bundle loading itself is not part of the client yet, so these requests end with the bundle
// error at once instead of waiting on something that cannot come.
#include "avatarclient/DovinaAssetRequestLoaderBase.h"

namespace qv {

class DovinaAssetRequestAssetBundleAssetLoader : public DovinaAssetRequestLoaderBase {
public:
    std::string CacheKey() override;
    void LoadSync() override;
    engine::Routine LoadAsync(ObserverPtr observer) override;
};

} // namespace qv
