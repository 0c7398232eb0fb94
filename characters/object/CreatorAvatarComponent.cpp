/*
 * Makes the skeleton part from a copy of the item's tree and reports it to the owner's callback; a
 * null item or a failed copy leaves the component without an instance and with valid false.
 */
#include "characters/object/CreatorAvatarComponent.h"

#include "characters/items/CCItem.h"
#include "characters/object/CreatorItemInstance.h"
#include "characters/items/CharacterItemManager.h"
#include "engine/Object.h"
#include "engine/Scene.h"

namespace qv {

CreatorAvatarComponent::CreatorAvatarComponent(std::string itemId, CharacterObject* owner, CharacterParts itemPart, CCItem* item,
                                               const AssignItemCallback& assignItem)
    : CreatorBaseComponent(std::move(itemId), owner, itemPart, nullptr) {
    if (!item) return;
    engine::Object* instance = CreatorItemInstance::Create(*item);
    if (!instance) return;
    instance->SetActive(true);
    localInstance_ = instance;
    // Holds a Ref, so if the tree has already gone by the time the action runs, nothing is
    // destroyed twice.
    deleteActions.push_back([ref = localInstance_] {
        if (engine::Object* object = ref.Get()) object->GetScene().Destroy(object);
    });
    if (assignItem) assignItem(part, ItemInfo(instance, nullptr, nullptr, QCDdataType::Avtr, id));
    valid = true;
}

void CreatorAvatarComponent::Unload() {
    if (CharacterItemManager* catalogue = Catalogue()) catalogue->UnloadItem(id);
}

} // namespace qv
