#pragma once
#include "contentfile/EngineNodeBase.h"
#include "engine/Animator.h"
#include "engine/Ref.h"

namespace qv {

// Adds an animator to the parent's object; the avatar reference child whose id is "avatarReferenceID"
// gives it its rig description. Metadata: JSON "applyRootMotion" and "avatarReferenceID".
class EngineAnimatorNode : public EngineComponentNode {
public:
    EngineAnimatorNode(std::string name, QCFResourceType kind, std::uint32_t referenceID);
    void Deserialize(const QCFDataBlocks& dataBlocks, EngineNodeBase* parentNode, const ResponsePtr& resourceResponse,
                     PostInstallActions& postInstallActions, bool optimizedLoad) override;
    void Destroy(bool editorMode) override;
    const char* NodeClassName() const override { return "EngineAnimatorNode"; }

    engine::Animator* GetAnimator() const { return animator_.Get(); }

private:
    engine::Ref<engine::Animator> animator_;
};

} // namespace qv
