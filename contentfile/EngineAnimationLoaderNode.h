#pragma once
#include "contentfile/EngineNodeBase.h"

namespace qv {

// Takes the first clip of an internal bundle child's archive and stores it under "animationClip" of the
// context it is given. Kept for content made with it: the node factory makes none.
class EngineAnimationLoaderNode : public EngineComponentNode {
public:
    EngineAnimationLoaderNode(std::string name, QCFResourceType kind, std::uint32_t referenceID);
    void Deserialize(const QCFDataBlocks& dataBlocks, EngineNodeBase* parentNode, const ResponsePtr& resourceResponse,
                     PostInstallActions& postInstallActions, bool optimizedLoad) override;
    const char* NodeClassName() const override { return "EngineAnimationLoaderNode"; }
};

} // namespace qv
