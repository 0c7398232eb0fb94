/*
 * Forwards actor-level requests to the DovinaContext given to Bind and does nothing, or returns a
 * null or false value, when that context is unbound or gone. It also holds one deformation
 * snapshot between Begin and End calls, and can rebuild the animator's avatar with chosen human
 * bones left out of the mapping.
 */
#include "avatar/DovinaActorContext.h"

#include "avatar/DovinaContext.h"
#include "avatar/DovinaCustomAvatarBuilder.h"
#include "avatar/IDovinaModifierContext.h"
#include "engine/Animator.h"
#include "engine/Avatar.h"
#include "engine/Transform.h"

#include <algorithm>

namespace qv {

void DovinaActorContext::Bind(DovinaContext& context) {
    context_ = &context;
    metadata_ = std::make_unique<DovinaPlatformMetadata>(context);
}

void DovinaActorContext::SetDisableParticleSystems(bool disable) {
    if (auto* context = context_.Get()) context->SetDisableParticleSystems(disable);
}

bool DovinaActorContext::IsContentLoading() const {
    auto* context = context_.Get();
    return context != nullptr && context->IsContentLoading();
}

void DovinaActorContext::ForceUpdate() {
    if (auto* context = context_.Get()) context->ForceUpdate();
}

void DovinaActorContext::SetExpressionManualUpdate(bool manual) {
    if (auto* context = context_.Get()) context->SetExpressionManualUpdate(manual);
}

void DovinaActorContext::ClearModifiers() {
    auto* context = context_.Get();
    if (context && context->ModifierContext()) context->ModifierContext()->Clear();
}

// The metadata object was built on the bound context, so it is handed out only while that context
// can still be reached.
IDovinaMetadata* DovinaActorContext::Metadata() const { return context_.Get() ? metadata_.get() : nullptr; }

void DovinaActorContext::EnsureAvatar() {
    auto* context = context_.Get();
    if (context == nullptr || context->Metadata() == nullptr) return;
    auto& deformations = context->Metadata()->Deformations;
    // Deformations are optional; the builder gets a pointer to the stored value itself, or null
    // when none is set.
    DovinaCustomAvatarBuilder::EnsureAvatar(*context, deformations ? &*deformations : nullptr);
}

void DovinaActorContext::BeginDeformationSnapshot(bool) {
    auto* context = context_.Get();
    // A second Begin while a snapshot is held is ignored, so a single End releases it however
    // often Begin was called.
    if (context == nullptr || snapshot_) return;
    snapshot_.emplace(context->StoreRootBones());
}

void DovinaActorContext::EndDeformationSnapshot() { snapshot_.reset(); }

void DovinaActorContext::RebuildAvatarWithout(const std::vector<std::string>& maskedHumanBones) {
    auto* context = context_.Get();
    engine::Animator* animator = context ? context->Animator() : nullptr;
    if (animator == nullptr) return;
    engine::HumanDescription description = DovinaCustomAvatarBuilder::CreateDefaultHumanDescription();
    // Only the human mapping loses the masked names, by exact match; the skeleton list keeps its
    // entries, and an empty mask removes nothing.
    std::erase_if(description.human, [&](const engine::HumanBone& bone) {
        return std::find(maskedHumanBones.begin(), maskedHumanBones.end(), bone.humanName) != maskedHumanBones.end();
    });
    // Entry 0 is the root: it takes the base model's name and is left out of the loop below, so
    // its default pose stays.
    description.skeleton[0].name = context->BaseModelName();
    const auto& bones = context->BonesMap();
    for (std::size_t i = 1; i < description.skeleton.size(); ++i) {
        auto& skeletonBone = description.skeleton[i];
        auto it = bones.find(skeletonBone.name);
        // A bone missing from the map keeps the default pose from the description.
        if (it == bones.end() || it->second == nullptr) continue;
        skeletonBone.position = it->second->LocalPosition();
        skeletonBone.rotation = it->second->LocalRotation();
        skeletonBone.scale = it->second->LocalScale();
    }
    auto avatar = engine::Avatar::BuildHumanAvatar(std::string(DovinaCustomAvatarBuilder::DynamicAvatarName), std::move(description));
    // The lambda borrows this method's locals by reference, so it must run before
    // KeepAnimationState returns.
    context->KeepAnimationState([&] { animator->SetAvatar(avatar); });
}

} // namespace qv
