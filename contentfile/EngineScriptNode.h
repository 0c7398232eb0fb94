#pragma once
#include <optional>
#include <string>
#include <vector>

#include "contentfile/EngineNodeBase.h"

namespace qv {

// Adds an application component, named by the record's JSON metadata ("scriptname"), to its parent's object;
// its children fill the component's fields by name. With a mask, only the listed names are added.
class EngineScriptNode : public EngineComponentNode {
public:
    EngineScriptNode(std::string name, QCFResourceType kind, std::uint32_t referenceID,
                     std::optional<std::vector<std::string>> scriptMask = std::nullopt);
    void Deserialize(const QCFDataBlocks& dataBlocks, EngineNodeBase* parentNode, const ResponsePtr& resourceResponse,
                     PostInstallActions& postInstallActions, bool optimizedLoad) override;
    const char* NodeClassName() const override { return "EngineScriptNode"; }
    // The component added, or null.
    engine::Component* GetScript() const { return script_; }

private:
    engine::Component* script_ = nullptr;
    std::optional<std::vector<std::string>> scriptMask_;
};

} // namespace qv
