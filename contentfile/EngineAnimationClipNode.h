#pragma once
#include <memory>
#include <vector>

#include "contentfile/EngineNodeBase.h"
#include "engine/AnimationClip.h"

namespace qv {

// A legacy clip of transform curves, stored under the metadata's "fieldName" of the parent's context.
// Metadata: JSON "name", "frameRate", "wrapMode", "fieldName"; data: a serialized animation clip.
class EngineAnimationClipNode : public EngineComponentNode {
public:
    EngineAnimationClipNode(std::string name, QCFResourceType kind, std::uint32_t referenceID);
    void Deserialize(const QCFDataBlocks& dataBlocks, EngineNodeBase* parentNode, const ResponsePtr& resourceResponse,
                     PostInstallActions& postInstallActions, bool optimizedLoad) override;
    void Destroy(bool editorMode) override;
    const char* NodeClassName() const override { return "EngineAnimationClipNode"; }

    const std::shared_ptr<engine::AnimationClip>& GetAnimationClip() const { return animationClip_; }
    static engine::AnimationCurve CreateAnimationCurve(std::int32_t postWrapMode, std::int32_t preWrapMode,
                                                       const std::vector<SerializedAnimationKeyFrame>& keyFrames);
    // The engine's wrap mode of a stored value; Default for values it does not know.
    static engine::WrapMode ToWrapMode(std::int64_t value);

private:
    std::shared_ptr<engine::AnimationClip> animationClip_;
};

} // namespace qv
