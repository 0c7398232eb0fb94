#include "avatar/loaders/DovinaCharacterLoader.h"

namespace qv {

engine::Routine DovinaCharacterLoader::LoadMetadata(MetadataCallback callback) {
    const std::shared_ptr<DovinaCustomMetadataProvider> provider = metadataProvider;
    if (!provider) {
        callback(nullptr);
        co_return;
    }
    auto made = std::make_shared<std::unique_ptr<DovinaMetadata>>();
    // Awaited as a named routine: GCC 12 destroys temporaries of a co_await expression twice.
    engine::Routine load = provider->LoadMetadata([made](std::unique_ptr<DovinaMetadata> value) { *made = std::move(value); });
    co_await load;
    callback(std::move(*made));
}

} // namespace qv
