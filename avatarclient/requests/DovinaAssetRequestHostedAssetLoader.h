#pragma once
// A file on the platform's asset server, by id ("<id>#"); cached under the id.
#include "avatarclient/requests/DovinaAssetRequestAssetLoader.h"

namespace qv {

class DovinaAssetRequestHostedAssetLoader : public DovinaAssetRequestAssetLoader {
public:
    std::string CacheKey() override;
    std::string AssetPath() override;
    engine::Routine LoadAsync(ObserverPtr observer) override;
};

} // namespace qv
