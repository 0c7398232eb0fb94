/*
 * Serves built-in resources from a process-wide table, filling an entry on its first request and
 * reporting the same result afterwards.
 */
#include "avatarclient/requests/DovinaAssetRequestResourceLoader.h"

#include "engine/Resources.h"

#include <map>

namespace qv {

engine::Routine DovinaAssetRequestResourceLoader::LoadAsync(ObserverPtr observer) {
    // Shared like the engine's built-in objects: one result per path and type.
    static std::map<std::pair<std::string, AssetType>, Result> loaded;
    const std::string path = assetPath.Path().value_or("");
    auto& slot = loaded[{path, assetType}];
    if (!slot) {
        auto bytes = engine::Resources::LoadBytes(path);
        if (!bytes || bytes->empty()) {
            // A missing or empty resource is stored too, as a result without an asset, so it is
            // not looked up again.
            slot = std::make_shared<RequestResult>(RequestResult::Asset{}, false);
        } else {
            slot = RequestResult::FromBytes(std::move(*bytes), assetType, false);
        }
    }
    observer->Next(slot);
    observer->Completed();
    co_return;
}

} // namespace qv
