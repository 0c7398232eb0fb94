#pragma once
// The plain loader: its metadata comes from a provider, none without one.
#include "avatar/loaders/DovinaCharacterLoaderBase.h"
#include "avatar/loaders/DovinaCustomMetadataProvider.h"

#include <memory>

namespace qv {

class DovinaCharacterLoader : public DovinaCharacterLoaderBase {
public:
    std::shared_ptr<DovinaCustomMetadataProvider> metadataProvider;

protected:
    engine::Routine LoadMetadata(MetadataCallback callback) override;
};

} // namespace qv
