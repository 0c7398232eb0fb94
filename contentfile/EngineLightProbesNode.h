#pragma once
#include <memory>

#include "contentfile/EngineNodeBase.h"
#include "engine/LightProbes.h"

namespace qv {

// Takes a scene's baked light probes from the archive of an internal bundle child: the first object of
// the archive with lighting data gives them.
class EngineLightProbesNode : public EngineComponentNode {
public:
    EngineLightProbesNode(std::string name, QCFResourceType kind, std::uint32_t referenceID);
    void Deserialize(const QCFDataBlocks& dataBlocks, EngineNodeBase* parentNode, const ResponsePtr& resourceResponse,
                     PostInstallActions& postInstallActions, bool optimizedLoad) override;
    const char* NodeClassName() const override { return "EngineLightProbesNode"; }

    // The probes belong to the archive: none once it is unloaded.
    std::shared_ptr<engine::LightProbes> GetLightProbes() const { return lightProbes_.lock(); }

private:
    std::weak_ptr<engine::LightProbes> lightProbes_;
};

} // namespace qv
