#pragma once
// The avatar platform's kit as the characters subsystem uses it: descriptions parsed into the
// kit's metadata and avatars built by its metadata loader. The program installs it when the
// platform's hosts are set.
#include "characters/dovina/IDovinaPlatform.h"

namespace qv {

class DovinaMetadata;

class DovinaPlatformKit : public IDovinaPlatform {
public:
    // Empties every property value of outside text that names a local file, a host that is not
    // the platform's, or a climb out of its folder (logged).
    static void RefuseOutsidePaths(DovinaMetadata& metadata);

    // How long the internal archive is waited for when it is not loaded yet.
    static constexpr double kBundleWaitSeconds = 120.0;

    std::shared_ptr<IDovinaMetadata> ParseMetadata(const std::string& text) override;
    IDovinaCharacterLoader* AddCharacterLoader(engine::Object& host, std::shared_ptr<IDovinaMetadata> metadata) override;
    std::string BaseModelName() const override;
    engine::HumanDescription CreateDefaultHumanDescription() const override;
    // Every "material" asset of the internal archive, read once it has loaded.
    void LoadInternalBundleMaterials(MaterialsLoaded done) override;
    std::vector<engine::Material*> BaseModelMaterials() override;
};

} // namespace qv
