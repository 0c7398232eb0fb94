/*
 * Carries what the part components have in common: scene object records, parenting, renderer
 * switching, catalogue access and cleanup. Derived classes add to deleteActions as they create
 * things, and their Destroy runs the list through RunDeleteActions. Without an owner the catalogue
 * lookups give null and parenting does nothing.
 */
#include "characters/object/CreatorBaseComponent.h"

#include "characters/items/CharacterItemManager.h"
#include "characters/object/CharacterObject.h"
#include "engine/Object.h"
#include "engine/Renderer.h"
#include "engine/Transform.h"

namespace qv {

CreatorBaseComponent::ItemInfo::ItemInfo(engine::Object* parentGO, engine::Mesh* mesh, engine::Material* material,
                                         QCDdataType elementType, std::string id)
    : parentGO_(parentGO), mesh_(mesh), material_(material), elementType_(elementType), id_(std::move(id)) {}

engine::Object* CreatorBaseComponent::ItemInfo::GetParentGO() const { return parentGO_.Get(); }
// The mesh is a raw pointer, so the parent's Ref decides whether it may be handed out; a record
// made without a parent gives null.
engine::Mesh* CreatorBaseComponent::ItemInfo::GetMesh() const { return parentGO_.Get() ? mesh_ : nullptr; }
engine::Material* CreatorBaseComponent::ItemInfo::GetMaterial() const { return parentGO_.Get() ? material_ : nullptr; }

CreatorBaseComponent::CreatorBaseComponent(std::string itemId, CharacterObject* owner, CharacterParts itemPart,
                                           std::shared_ptr<ItemVariation> variation)
    : character(owner), variationItem(std::move(variation)), part(itemPart), id(std::move(itemId)) {}

void CreatorBaseComponent::ParentToAvatar(engine::Object* object) const {
    engine::Object* avatar = character ? character->AvatarObject() : nullptr;
    if (object && avatar) object->GetTransform().SetParent(&avatar->GetTransform());
}

// The walk ends at the first renderer on each branch. If a root without one has child A with a
// renderer, and A has child B with another, A is switched and B keeps its state.
void CreatorBaseComponent::ToggleRenderer(engine::Transform& root, bool on) {
    if (auto* renderer = root.GetObject().GetComponent<engine::Renderer>()) {
        renderer->SetEnabled(on);
        return;
    }
    for (engine::Transform* child : root.Children()) ToggleRenderer(*child, on);
}

CCItem* CreatorBaseComponent::GetCachedItem() const {
    CharacterItemManager* catalogue = Catalogue();
    return catalogue ? catalogue->GetContentData(id) : nullptr;
}

void CreatorBaseComponent::RunDeleteActions() {
    // Taken first: an action may end in code that looks at the list.
    std::vector<std::function<void()>> actions = std::move(deleteActions);
    // A moved-from vector has no guaranteed content, so it is emptied explicitly; a second call
    // then has nothing to run.
    deleteActions.clear();
    for (auto& action : actions) {
        if (action) action();
    }
}

CharacterItemManager* CreatorBaseComponent::Catalogue() const { return character ? character->Catalogue() : nullptr; }

} // namespace qv
