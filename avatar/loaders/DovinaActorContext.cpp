/*
 * Forwards an actor's calls to the DovinaContext given to Bind. Each call fetches the context
 * again through context_ and does nothing, or returns a fallback, when there is none. The one
 * piece of work held across calls is the deformation snapshot, which lives from Begin to End.
 */
#include "avatar/loaders/DovinaActorContext.h"

#include "avatar/context/DovinaContext.h"
#include "avatar/motion/DovinaCustomAvatarBuilder.h"
#include "avatar/context/DovinaDeformationSnapshot.h"
#include "avatar/context/IDovinaModifierContext.h"
#include "avatarclient/metadata/DovinaMetadata.h"
#include "engine/Animator.h"


namespace qv {

DovinaActorContext::DovinaActorContext() = default;

DovinaActorContext::~DovinaActorContext() = default;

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

// metadata_ can still hold its object when context_ yields nothing, so the context decides whether
// it is handed out.
IDovinaMetadata* DovinaActorContext::Metadata() const { return context_.Get() ? metadata_.get() : nullptr; }

void DovinaActorContext::EnsureAvatar() {
    auto* context = context_.Get();
    if (context == nullptr || context->Metadata() == nullptr) return;
    auto& deformations = context->Metadata()->Deformations;
    // The builder gets a pointer into the metadata's own optional, or null when no deformations
    // are set.
    DovinaCustomAvatarBuilder::EnsureAvatar(*context, deformations ? &*deformations : nullptr);
}

void DovinaActorContext::BeginDeformationSnapshot(bool withAnimation) {
    auto* context = context_.Get();
    // Snapshots do not nest: a second Begin keeps the first one, whatever its withAnimation, and a
    // single End releases it.
    if (context == nullptr || snapshot_) return;
    snapshot_ = context->SnapshotDeformation(withAnimation);
}

void DovinaActorContext::EndDeformationSnapshot() { snapshot_.reset(); }

bool DovinaActorContext::PartLoaded(const std::string& propertyName) const {
    auto* context = context_.Get();
    DovinaMetadata* metadata = context ? context->Metadata() : nullptr;
    if (metadata == nullptr) return false;
    const DovinaPropertyFlag flag = DovinaMetadata::ParsePropertyFlag(propertyName);
    // A name that parses to None, or a property with an empty value, has nothing to wait for and
    // counts as loaded.
    if (flag == DovinaPropertyFlag::None || metadata->Get(flag).empty()) return true;
    // No delivery record also counts as loaded; only an explicit false reports the part as
    // pending.
    return context->Delivered(flag).value_or(true);
}

} // namespace qv
