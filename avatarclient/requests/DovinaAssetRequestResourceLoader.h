#pragma once
// A built-in resource by path: its bytes, or for the texture types its picture, decoded once and
// shared for the process (never released).
#include "avatarclient/requests/DovinaAssetRequestLoaderBase.h"

namespace qv {

class DovinaAssetRequestResourceLoader : public DovinaAssetRequestLoaderBase {
public:
    engine::Routine LoadAsync(ObserverPtr observer) override;
};

} // namespace qv
