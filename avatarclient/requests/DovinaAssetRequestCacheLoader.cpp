/*
 * Answers from memory alone, with a result passed in or an entry of the asset table.
 */
#include "avatarclient/requests/DovinaAssetRequestCacheLoader.h"

#include "avatarclient/requests/DovinaAssetCache.h"

namespace qv {

DovinaAssetRequestCacheLoader::DovinaAssetRequestCacheLoader(Result given) : given_(true) {
    result = std::move(given);
    if (result) result->AddRef();
    IsCompleted = true;
}

void DovinaAssetRequestCacheLoader::LoadSync() {
    if (given_) return;
    if (auto stored = DovinaAssetCache::Get(assetPath.Path().value_or(""))) {
        result = std::make_shared<RequestResult>(std::move(*stored), false);
    }
    // A key without an entry also completes, with a null result and no Exception.
    IsCompleted = true;
}

} // namespace qv
