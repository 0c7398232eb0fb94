#pragma once
#include "avatarclient/requests/DovinaAssetRequest.h"

namespace qv {

// An outside cache of finished results, asked before any loader runs.
class IDovinaAssetCacheHandler {
public:
    virtual ~IDovinaAssetCacheHandler() = default;
    virtual DovinaAssetRequest::Result Get(const DovinaAssetPath& path) = 0;
    virtual void Set(const DovinaAssetPath& path, const DovinaAssetRequest::Result& result) = 0;
};

} // namespace qv
