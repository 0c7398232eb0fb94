#include "avatar/wearables/DovinaWornPart.h"

#include "avatar/wearables/DovinaCloth.h"
#include "avatar/context/DovinaContext.h"
#include "avatar/context/DovinaContextWearableOwner.h"
#include "avatar/wearables/DovinaGlasses.h"
#include "avatar/wearables/DovinaHair.h"
#include "avatar/wearables/DovinaHeadwear.h"
#include "avatar/context/DovinaModifierContext.h"
#include "avatar/files/DovinaPreloadAsset.h"
#include "avatarclient/requests/DovinaAssetRequest.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Renderer.h"
#include "engine/Scene.h"

namespace qv {

DovinaWornPart::DovinaWornPart() = default;

DovinaWornPart::~DovinaWornPart() = default;

void DovinaWornPart::InitializeContextBehaviour(DovinaContext& context, engine::Object& owner) {
    if (owner_.WasSet()) return;
    owner_ = &owner;
    context_ = &context;
    wearableContext_ = std::make_unique<DovinaContextWearableOwner>(context, *this);
    context.AddDeformable(this);
    if (engine::Object* source = TemplateInstance.Get()) {
        try {
            // The template's preload information is shared by every item made from it; the
            // wearable keeps its own copy of whatever it changes.
            auto preload = std::dynamic_pointer_cast<DovinaPreloadAsset>(DovinaAssetRequest::EnsurePreloadAsset(*source));
            if (preload && preload->extraValue) extraValue_ = std::shared_ptr<const DovinaExtraValue::SerializedValue>(preload, &*preload->extraValue);
        } catch (const std::exception& error) {
            engine::Log::Warning(owner.Name() + ": " + error.what());
        }
    }
}

DovinaWearable* DovinaWornPart::Wearable() {
    if (wearable_ || disposed_) return wearable_.get();
    engine::Object* owner = owner_.Get();
    if (!owner || !wearableContext_) return nullptr;
    engine::SkinnedMeshRenderer* renderer = nullptr;
    if (kind == Kind::Glasses) {
        for (auto* candidate : owner->GetComponentsInChildren<engine::SkinnedMeshRenderer>(false)) {
            if (candidate->IsActiveAndEnabled()) {
                renderer = candidate;
                break;
            }
        }
    } else {
        renderer = owner->GetComponent<engine::SkinnedMeshRenderer>();
    }
    if (!renderer) return nullptr;
    switch (kind) {
    case Kind::Cloth: wearable_ = std::make_unique<DovinaCloth>(*wearableContext_, *renderer, extraValue_); break;
    case Kind::Headwear: wearable_ = std::make_unique<DovinaHeadwear>(*wearableContext_, *renderer, extraValue_); break;
    case Kind::Hair: wearable_ = std::make_unique<DovinaHair>(*wearableContext_, *renderer, extraValue_); break;
    case Kind::Glasses: {
        auto glasses = std::make_unique<DovinaGlasses>(*wearableContext_, *renderer, extraValue_);
        // The renderer may sit below the part's owner, beside the anchors.
        if (&renderer->GetObject() != owner) glasses->FindAnchors(*owner);
        wearable_ = std::move(glasses);
        break;
    }
    }
    wearable_->owner = engine::Ref<engine::Object>(owner);
    wearable_->propertyFlag = propertyFlag;
    wearable_->Description = description;
    wearable_->isChild = isChild;
    return wearable_.get();
}

void DovinaWornPart::ChangeColor(const engine::Color& newColor) {
    color = newColor;
    if (wearable_) wearable_->ChangeColor(newColor);
    // The context colours the main part; its later parts are of the same item.
    if (isChild) return;
    for (auto& child : Children) {
        if (auto* live = child.Get()) live->ChangeColor(newColor);
    }
}

void DovinaWornPart::ChangeDependencyColor(DovinaPropertyFlag flag, const engine::Color& newColor) {
    if (wearable_) wearable_->ChangeDependencyColor(flag, newColor);
}

std::vector<DovinaMetadata::DeformationItem>* DovinaWornPart::Deformations() {
    DovinaWearable* wearable = Wearable();
    return wearable ? wearable->Deformations() : nullptr;
}

void DovinaWornPart::ApplyModifier(IDovinaModifierContext& modifierContext) {
    auto* modifier = dynamic_cast<DovinaModifierContext*>(&modifierContext);
    DovinaWearable* wearable = Wearable();
    if (modifier && wearable) wearable->ApplyModifier(*modifier);
}

bool DovinaWornPart::NeedBakedModifier() const { return wearable_ && wearable_->Initialized() && wearable_->NeedBakedModifier(); }

void DovinaWornPart::ApplyBakedModifier(IDovinaModifierContext& modifierContext) {
    auto* modifier = dynamic_cast<DovinaModifierContext*>(&modifierContext);
    if (modifier && wearable_ && wearable_->Initialized()) wearable_->ApplyBakedModifier(*modifier);
}

void DovinaWornPart::Update() {
    if (wearable_ && wearable_->BoundsPending()) wearable_->FixBounds();
}

void DovinaWornPart::Release() {
    if (wearable_) wearable_->Dispose();
    wearable_.reset();
}

void DovinaWornPart::Dispose() {
    if (disposed_) return;
    disposed_ = true;
    if (auto* context = context_.Get()) context->RemoveDeformable(this);
    if (!isChild) {
        for (auto& child : Children) {
            if (auto* live = child.Get()) live->Dispose();
        }
    }
    Release();
    if (!isChild) {
        if (engine::Object* owner = owner_.Get()) {
            owner->SetActive(false);
            owner->GetScene().Destroy(owner);
        }
    }
}

void DovinaWornPart::OnDestroy() {
    if (auto* context = context_.Get(); context && !disposed_) context->RemoveDeformable(this);
    disposed_ = true;
    Release();
}

} // namespace qv
