/*
 * Walks a list of shared pointers, so each archive stays alive while its unused objects are
 * released.
 */
#include "engine/Assets.h"

#include "engine/AssetArchive.h"

namespace engine {

std::size_t Assets::UnloadUnusedAssets() {
    std::size_t released = 0;
    for (const AssetArchivePtr& archive : AssetArchive::GetAllLoadedArchives()) released += archive->ReleaseUnusedObjects();
    return released;
}

} // namespace engine
