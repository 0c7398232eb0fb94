/*
 * Runs the life of a worn item: it registers with the avatar context once, recolours the renderers
 * below its owner, and unregisters when disposed or destroyed. Dispose and OnDestroy share
 * disposed_, so whichever comes first does the unregistering. After that the other leaves the
 * context alone.
 */
#include "avatar/DovinaWornItem.h"

#include "avatar/DovinaContext.h"
#include "engine/Material.h"
#include "engine/Object.h"
#include "engine/Renderer.h"
#include "engine/Scene.h"

namespace qv {

void DovinaWornItem::InitializeContextBehaviour(DovinaContext& context, engine::Object& owner) {
    if (owner_.WasSet()) return;
    owner_ = &owner;
    context_ = &context;
    context.AddDeformable(this);
}

bool DovinaWornItem::NeedClonedMaterials() const {
    engine::Object* owner = owner_.Get();
    return owner != nullptr && !owner->GetComponentsInChildren<engine::Renderer>(true).empty();
}

void DovinaWornItem::ChangeColor(const engine::Color& newColor) {
    color = newColor;
    engine::Object* owner = owner_.Get();
    if (owner == nullptr) return;
    for (auto* renderer : owner->GetComponentsInChildren<engine::Renderer>(true)) {
        std::vector<engine::Material*> materials = renderer->SharedMaterials();
        for (auto*& material : materials) {
            if (material == nullptr) continue;
            // The template's materials are shared by every avatar wearing it: colour a copy.
            bool own = false;
            for (const auto& copy : clonedMaterials_) own = own || copy.get() == material;
            if (!own) {
                // clonedMaterials_ owns the copy, while the renderer is given a bare pointer.
                // Materials A and B are replaced by copies on the first call; the second call
                // finds both copies in the list and only recolours them.
                clonedMaterials_.push_back(std::make_shared<engine::Material>(*material));
                material = clonedMaterials_.back().get();
            }
            material->SetMainColor(color);
        }
        renderer->SetSharedMaterials(materials);
    }
}

void DovinaWornItem::Dispose() {
    if (disposed_) return;
    // Set before anything else, so that an OnDestroy following from Destroy does not unregister
    // again.
    disposed_ = true;
    if (auto* context = context_.Get()) context->RemoveDeformable(this);
    for (auto& child : Children) {
        if (auto* live = child.Get()) live->Dispose();
    }
    // Children leave the instance alone; the main part destroys it once for all of them.
    if (!isChild) {
        if (engine::Object* owner = owner_.Get()) owner->GetScene().Destroy(owner);
    }
}

void DovinaWornItem::OnDestroy() {
    if (auto* context = context_.Get(); context && !disposed_) context->RemoveDeformable(this);
    disposed_ = true;
}

} // namespace qv
