#pragma once
#include "contentfile/EngineNodeBase.h"
#include "engine/Animation.h"
#include "engine/Ref.h"

namespace qv {

// Adds a legacy animation component to the parent's object; a clip child stored under "clip" becomes its clip.
class EngineAnimationNode : public EngineComponentNode {
public:
    EngineAnimationNode(std::string name, QCFResourceType kind, std::uint32_t referenceID);
    void Deserialize(const QCFDataBlocks& dataBlocks, EngineNodeBase* parentNode, const ResponsePtr& resourceResponse,
                     PostInstallActions& postInstallActions, bool optimizedLoad) override;
    const char* NodeClassName() const override { return "EngineAnimationNode"; }

    engine::Animation* GetAnimation() const { return animation_.Get(); }

private:
    engine::Ref<engine::Animation> animation_;
};

} // namespace qv
