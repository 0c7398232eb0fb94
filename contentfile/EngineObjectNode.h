#pragma once
#include "contentfile/EngineNodeBase.h"

namespace qv {

// Creates an inactive engine object named after the node and deserializes its children onto it.
class EngineObjectNode : public EngineNodeBase {
public:
    EngineObjectNode(std::string name, std::uint32_t referenceID);
    void Deserialize(const QCFDataBlocks& dataBlocks, EngineNodeBase* parentNode, const ResponsePtr& resourceResponse,
                     PostInstallActions& postInstallActions, bool optimizedLoad) override;
    // The transform of the first TRANSFORM child; none without one.
    engine::Transform* GetTransform() const override;
    // Children first, then the object (at once in editor mode, else at the end of the frame).
    void Destroy(bool editorMode) override;
    const char* NodeClassName() const override { return "EngineObjectNode"; }
};

} // namespace qv
