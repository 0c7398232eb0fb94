#pragma once
// The avatar context as stickers and the room renderer see it: a component beside a DovinaContext
// on the avatar's object that answers for it. The rig here has no muscle values, so a sticker's
// muscles are never taken; its body position and turn are.
#include "avatar/periphery/IDovinaStickerContext.h"
#include "engine/Component.h"

namespace qv {

class DovinaContext;

class DovinaStickerContextAdapter : public engine::Component, public IDovinaStickerContext {
public:
    // The context on the same object; null when there is none.
    DovinaContext* Context() const;

    const DovinaMetadata* Metadata() const override;
    std::string UserId() const override;
    engine::Transform* ContextTransform() const override;
    engine::SkinnedMeshRenderer* CombinedRenderer() const override;
    engine::Transform* AnimationTransform() const override;
    void ApplyFacialExpressions(const std::vector<DovinaMetadata::BlendShapeItem>& blendShapes) override;
    bool GetHumanPose(DovinaStickerPose& pose) const override;
    void SetHumanPose(const DovinaStickerPose& pose) override;
    // The head bone's world position as the avatar stands.
    std::optional<engine::Vector3> SnapshotHeadPosition() override;
    DovinaDisposableScope CreateCaptureScope(const std::function<void()>& initializer, bool resetFacialExpression) override;
};

} // namespace qv
