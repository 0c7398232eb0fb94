/*
 * Hands over the preset metadata without waiting, leaving the field empty.
 */
#include "avatar/loaders/DovinaCharacterMetadataLoader.h"

namespace qv {

engine::Routine DovinaCharacterMetadataLoader::LoadMetadata(MetadataCallback callback) {
    callback(std::move(metadata));
    co_return;
}

} // namespace qv
