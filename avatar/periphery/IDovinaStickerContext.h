#pragma once
// What a sticker needs of an avatar context to pose and photograph it: its transforms, its shown
// renderer, its face, its humanoid pose, a snapshot of its head and its capture scope. The avatar
// context implements it.
#include "avatar/context/DovinaDisposableScope.h"
#include "avatar/periphery/DovinaStickerPose.h"
#include "avatar/context/IDovinaMetadataContext.h"
#include "avatarclient/metadata/DovinaMetadata.h"

#include <functional>
#include <optional>
#include <vector>

namespace engine {
class SkinnedMeshRenderer;
class Transform;
} // namespace engine

namespace qv {

class IDovinaStickerContext : public IDovinaMetadataContext {
public:
    // The context's own object's transform.
    virtual engine::Transform* ContextTransform() const = 0;
    // The renderer that shows the avatar (the merged one when there is one).
    virtual engine::SkinnedMeshRenderer* CombinedRenderer() const = 0;
    // The transform of the animation component's object; null without one.
    virtual engine::Transform* AnimationTransform() const = 0;
    virtual void ApplyFacialExpressions(const std::vector<DovinaMetadata::BlendShapeItem>& blendShapes) = 0;
    // False without a humanoid animation component.
    virtual bool GetHumanPose(DovinaStickerPose& pose) const = 0;
    virtual void SetHumanPose(const DovinaStickerPose& pose) = 0;
    // The head bone's world position in a deformation snapshot without animation, released at
    // once; none when there is no snapshot or no head bone.
    virtual std::optional<engine::Vector3> SnapshotHeadPosition() = 0;
    // Runs initializer with the avatar's pose and state recorded (and its face reset first when
    // asked); closing the scope puts them back.
    virtual DovinaDisposableScope CreateCaptureScope(const std::function<void()>& initializer, bool resetFacialExpression) = 0;
};

} // namespace qv
