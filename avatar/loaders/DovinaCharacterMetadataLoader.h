#pragma once
// The loader the avatar actors use: its metadata is set by its owner before it starts.
#include "avatar/loaders/DovinaCharacterLoaderBase.h"

namespace qv {

class DovinaCharacterMetadataLoader : public DovinaCharacterLoaderBase {
public:
    std::unique_ptr<DovinaMetadata> metadata;

protected:
    engine::Routine LoadMetadata(MetadataCallback callback) override;
};

} // namespace qv
