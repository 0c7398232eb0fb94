// The avatar context's pose scopes and captures.
#include "avatar/stores/AnimatorStore.h"
#include "avatar/context/DovinaContext.h"
#include "avatar/context/DovinaDeformationSnapshot.h"
#include "avatar/context/IDovinaModifierContext.h"
#include "avatar/motion/SwingBone.h"
#include "engine/Animator.h"
#include "engine/Object.h"
#include "engine/Renderer.h"

namespace qv {

// Leaves the current pose alone when there is no animator or the animator has no avatar, since the
// pose can only be applied through an avatar.
void DovinaContext::SetPose(const DovinaHumanPose& pose) {
    engine::Animator* animator = Animator();
    const engine::Avatar* avatar = animator ? animator->GetAvatar() : nullptr;
    if (avatar != nullptr) pose.SetHumanPose(*avatar, GetTransform());
}

void DovinaContext::ResetSwingBones() {
    for (auto* swing : GetObject().GetComponentsInChildren<SwingBone>(true)) swing->Reset();
}

// Without a bone store the caller gets an empty scope, so it need not test for one.
DovinaDisposableScope DovinaContext::StoreBones() {
    if (!_boneStore) return {};
    return _boneStore->Store();
}

// Starts the store and ends it through the store's own Dispose. The scope holds a reference to the
// context and looks the store up again at the end, so it does nothing if either has gone by then.
DovinaDisposableScope DovinaContext::StoreRootBones() {
    if (!_rootBoneStore) return {};
    _rootBoneStore->Store();
    engine::Ref<DovinaContext> self(this);
    return DovinaDisposableScope([self] {
        if (auto* context = self.Get(); context && context->_rootBoneStore) context->_rootBoneStore->Dispose();
    });
}

// Gives null until the context is initialized and has a modifier context, so callers must check
// the result.
std::unique_ptr<DovinaDeformationSnapshot> DovinaContext::SnapshotDeformation(bool withAnimation) {
    if (!_isInitialized || !_modifierContext) return nullptr;
    return std::make_unique<DovinaDeformationSnapshot>(*this, withAnimation);
}

DovinaDisposableScope DovinaContext::CreateCaptureScope(const std::function<void()>& initializer, bool resetFacialExpression) {
    // The engine has no cloth simulation, so the cloth scope has nothing to switch.
    DovinaDisposableScope root = StoreRootBones();
    auto animatorStore = std::make_shared<AnimatorStore>(Animator(), true);
    // Only renderers that were enabled are switched off and remembered, so those already off stay
    // off afterwards. They are held as references because the initializer may remove some.
    std::vector<engine::Ref<engine::SkinnedMeshRenderer>> hidden;
    for (auto* renderer : GetObject().GetComponentsInChildren<engine::SkinnedMeshRenderer>(false)) {
        if (!renderer->Enabled()) continue;
        renderer->SetEnabled(false);
        hidden.emplace_back(renderer);
    }
    if (resetFacialExpression) ApplyFacialExpressions(nullptr);
    // Opened before the initializer runs, so that modifier changes made there fall inside the
    // scope.
    DovinaDisposableScope modifierStore = _modifierContext ? _modifierContext->Store(true) : DovinaDisposableScope();
    if (initializer) initializer();
    // Swing bones are reset after the initializer has posed the avatar, and the forced update
    // follows while the renderers are still off.
    ResetSwingBones();
    ForceUpdate();
    for (auto& ref : hidden) {
        if (auto* renderer = ref.Get()) renderer->SetEnabled(true);
    }
    // The two scopes are moved into shared storage so that the closure can be copied without
    // copying a scope.
    auto scopes = std::make_shared<std::pair<DovinaDisposableScope, DovinaDisposableScope>>(std::move(modifierStore), std::move(root));
    return DovinaDisposableScope([scopes, animatorStore] {
        // Ends in the reverse of the order of opening: modifiers, animator, root bones.
        scopes->first.Dispose();
        animatorStore->Dispose();
        scopes->second.Dispose();
    });
}

DovinaDisposableScope DovinaContext::CreateCaptureScope(const DovinaHumanPose& pose, const std::vector<DovinaMetadata::BlendShapeItem>* facialExpressions) {
    std::optional<std::vector<DovinaMetadata::BlendShapeItem>> expressions;
    // Null and an empty list stay distinct: null reaches ApplyFacialExpressions as null, an empty
    // list as a pointer to an empty list. The reset flag is false below because the initializer
    // applies the expressions itself.
    if (facialExpressions) expressions = *facialExpressions;
    return CreateCaptureScope(
        [this, pose, expressions] {
            SetPose(pose);
            ApplyFacialExpressions(expressions ? &*expressions : nullptr);
        },
        false);
}

} // namespace qv
