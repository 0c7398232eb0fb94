#pragma once
// A path of no known kind: complete at once with no result.
#include "avatarclient/requests/DovinaAssetRequestLoaderBase.h"

namespace qv {

class DovinaAssetRequestNotFoundLoader : public DovinaAssetRequestLoaderBase {
public:
    void LoadSync() override { IsCompleted = true; }
    engine::Routine LoadAsync(ObserverPtr observer) override;
};

} // namespace qv
