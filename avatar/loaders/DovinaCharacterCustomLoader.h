#pragma once
// A loader for hand-made avatars: its description comes from a provider, else from the
// platform's answer for its hash, else it is empty; listed properties then follow their asset and
// colour each frame, and a changed provider or deformation text is applied as it changes.
#include "avatar/loaders/DovinaCharacterLoaderBase.h"
#include "avatar/loaders/DovinaCustomMetadataProvider.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qv {

class DovinaCharacterCustomLoader : public DovinaCharacterLoaderBase {
public:
    struct CustomProperty {
        DovinaPropertyFlag flag = DovinaPropertyFlag::None;
        bool active = false;
        DovinaCustomMetadataProvider::CustomAsset asset;
        engine::Color color{1, 1, 1, 1};
    };

    bool destroyWhenContextLoaded = false;
    std::optional<std::string> deformations;
    std::vector<CustomProperty> allProperties;
    std::string Hashcode;
    std::shared_ptr<DovinaCustomMetadataProvider> metadataProvider;

protected:
    engine::Routine LoadMetadata(MetadataCallback callback) override;
    void OnEndInitialize(const DovinaMetadata* metadata) override;

private:
    static engine::Routine Watch(engine::Ref<DovinaCharacterCustomLoader> self);
    static engine::Routine ApplyProvider(engine::Ref<DovinaCharacterCustomLoader> self, std::shared_ptr<DovinaCustomMetadataProvider> provider);
};

} // namespace qv
