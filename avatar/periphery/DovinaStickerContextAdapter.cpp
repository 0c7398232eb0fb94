/*
 * Forwards each question about the avatar to the DovinaContext on the same object, looking it up
 * anew on every call so no pointer to it is held between calls. When the context, its animator or
 * its avatar is missing, the getters answer with null, an empty string, false or nullopt and the
 * setters do nothing. Pose calls go through DovinaHumanPose and carry just the body position and
 * rotation between the two pose types.
 */
#include "avatar/periphery/DovinaStickerContextAdapter.h"

#include "avatar/context/DovinaContext.h"
#include "avatar/context/DovinaDeformationSnapshot.h"
#include "avatar/body/DovinaHumanPose.h"
#include "engine/Animator.h"
#include "engine/Object.h"
#include "engine/Transform.h"

namespace qv {

DovinaContext* DovinaStickerContextAdapter::Context() const { return GetObject().GetComponent<DovinaContext>(); }

const DovinaMetadata* DovinaStickerContextAdapter::Metadata() const {
    DovinaContext* context = Context();
    return context ? context->Metadata() : nullptr;
}

std::string DovinaStickerContextAdapter::UserId() const {
    DovinaContext* context = Context();
    return context ? context->userId : std::string();
}

engine::Transform* DovinaStickerContextAdapter::ContextTransform() const {
    DovinaContext* context = Context();
    return context ? &context->GetTransform() : nullptr;
}

engine::SkinnedMeshRenderer* DovinaStickerContextAdapter::CombinedRenderer() const {
    DovinaContext* context = Context();
    return context ? context->CombinedRenderer() : nullptr;
}

engine::Transform* DovinaStickerContextAdapter::AnimationTransform() const {
    DovinaContext* context = Context();
    engine::Animator* animator = context ? context->Animator() : nullptr;
    return animator ? &animator->GetTransform() : nullptr;
}

void DovinaStickerContextAdapter::ApplyFacialExpressions(const std::vector<DovinaMetadata::BlendShapeItem>& blendShapes) {
    if (DovinaContext* context = Context()) context->ApplyFacialExpressions(&blendShapes);
}

bool DovinaStickerContextAdapter::GetHumanPose(DovinaStickerPose& pose) const {
    DovinaContext* context = Context();
    engine::Animator* animator = context ? context->Animator() : nullptr;
    // A non-null avatar proves that context is non-null too, so the single test below covers the
    // whole chain before context is dereferenced.
    const engine::Avatar* avatar = animator ? animator->GetAvatar() : nullptr;
    if (!avatar) return false;
    const DovinaHumanPose current = DovinaHumanPose::GetHumanPose(*avatar, context->GetTransform());
    pose.bodyPosition = current.bodyPosition;
    pose.bodyRotation = current.bodyRotation;
    // Emptied so that values left in the caller's pose from earlier use are not taken for this
    // rig's.
    pose.muscles.clear();
    return true;
}

void DovinaStickerContextAdapter::SetHumanPose(const DovinaStickerPose& pose) {
    DovinaContext* context = Context();
    engine::Animator* animator = context ? context->Animator() : nullptr;
    const engine::Avatar* avatar = animator ? animator->GetAvatar() : nullptr;
    if (!avatar) return;
    // The current pose is read first and two fields are overwritten, so whatever else it holds
    // goes back into SetPose as it was.
    DovinaHumanPose current = DovinaHumanPose::GetHumanPose(*avatar, context->GetTransform());
    current.bodyPosition = pose.bodyPosition;
    current.bodyRotation = pose.bodyRotation;
    context->SetPose(current);
}

std::optional<engine::Vector3> DovinaStickerContextAdapter::SnapshotHeadPosition() {
    DovinaContext* context = Context();
    if (!context) return std::nullopt;
    std::unique_ptr<DovinaDeformationSnapshot> snapshot = context->SnapshotDeformation(false);
    if (!snapshot) return std::nullopt;
    const engine::Transform* head = snapshot->GetTransform(engine::HumanBodyBones::Head);
    std::optional<engine::Vector3> position;
    // The position is copied out before Dispose, because the head transform comes from the
    // snapshot and must not be read after it is released.
    if (head) position = head->Position();
    snapshot->Dispose();
    return position;
}

DovinaDisposableScope DovinaStickerContextAdapter::CreateCaptureScope(const std::function<void()>& initializer, bool resetFacialExpression) {
    DovinaContext* context = Context();
    // Without a context there is no state to record, but the initializer still runs, so a caller
    // can rely on it having been called; the empty scope has nothing to put back.
    if (!context) {
        if (initializer) initializer();
        return {};
    }
    return context->CreateCaptureScope(initializer, resetFacialExpression);
}

} // namespace qv
