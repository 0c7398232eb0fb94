#pragma once
// "$<key>" paths from the in-memory table, or a result an outside cache handler gave.
#include "avatarclient/requests/DovinaAssetRequestLoaderBase.h"

namespace qv {

class DovinaAssetRequestCacheLoader : public DovinaAssetRequestLoaderBase {
public:
    DovinaAssetRequestCacheLoader() = default;
    // Complete with the given result, holding one more reference to it.
    explicit DovinaAssetRequestCacheLoader(Result given);
    void LoadSync() override;

private:
    bool given_ = false;
};

} // namespace qv
