#pragma once
#include <string>

#include "contentfile/EngineNodeBase.h"
#include "engine/AssetArchive.h"

namespace qv {

// An asset archive built for one platform. Only the running platform's archive is loaded; it is handed to
// the response the node is given. Metadata: JSON "platform" ("android", "ios" or "standalone"); data: the
// archive's bytes.
class EngineInternalBundleNode : public EngineComponentNode {
public:
    EngineInternalBundleNode(std::string name, QCFResourceType kind, std::uint32_t referenceID);
    void Deserialize(const QCFDataBlocks& dataBlocks, EngineNodeBase* parentNode, const ResponsePtr& resourceResponse,
                     PostInstallActions& postInstallActions, bool optimizedLoad) override;
    // Unloads the archive with every object made from it.
    void Destroy(bool editorMode) override;
    const char* NodeClassName() const override { return "EngineInternalBundleNode"; }

    // The desktop builds take the "standalone" archives.
    static const std::string& CurrentPlatform();
    const engine::AssetArchivePtr& GetInternalBundle() const { return internalBundle_; }

private:
    engine::AssetArchivePtr internalBundle_;
};

} // namespace qv
