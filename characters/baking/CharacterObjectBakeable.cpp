/*
 * Takes a snapshot of a live character and serves it to the bake through the IBakeableCharacter
 * queries. Attach fills three maps (item infos, skinned renderers and bind poses) on a component
 * of the avatar object, and the getters only read them. The getters that need more than the stored
 * infos, such as placements and joints, look up components on the item objects when called, so
 * those objects must still exist then.
 */
#include "characters/baking/CharacterObjectBakeable.h"

#include "characters/baked/BonePlacementMeta.h"
#include "characters/baking/BakeCharacter.h"
#include "characters/mesh/AttachMeshObject.h"
#include "characters/object/CharacterObject.h"
#include "characters/object/CreatorMeshComponent.h"
#include "engine/Object.h"
#include "engine/Renderer.h"

namespace qv {

// The avatar carries at most one component made here: a second call finds the first and refills
// it, so pointers from an earlier Attach then show the new state.
CharacterObjectBakeable* CharacterObjectBakeable::Attach(const CharacterObject& character) {
    engine::Object* avatar = character.AvatarObject();
    if (!avatar) return nullptr;
    auto* bakeable = avatar->GetComponent<CharacterObjectBakeable>();
    if (!bakeable) bakeable = avatar->AddComponent<CharacterObjectBakeable>();
    // Emptied first, or a renderer of a part that has since lost its mesh would stay in the map.
    bakeable->items_.clear();
    bakeable->renderers_.clear();
    for (CharacterParts part : BakeCharacter::BakedParts()) {
        bakeable->items_[part] = character.GetComponentInfo(part);
        // Only a skinned part that was built has a renderer to combine.
        if (auto* mesh = character.GetItemCommand<CreatorMeshComponent>(part)) bakeable->renderers_[part] = mesh->SkinnedMesh();
    }
    bakeable->bindPoses_ = character.GetBindPoses();
    return bakeable;
}

std::vector<BakeItemInfo> CharacterObjectBakeable::GetComponentInfo(CharacterParts part) {
    std::vector<BakeItemInfo> out;
    if (const auto it = items_.find(part); it != items_.end()) {
        for (const CreatorBaseComponent::ItemInfo& info : it->second) {
            out.push_back({info.GetParentGO(), info.GetMesh(), info.GetMaterial(), info.GetSerializedType(), info.GetID()});
        }
    }
    // The result has at least one element, so a caller may read the first without a check; its
    // handle and pointers are then null.
    if (out.empty()) out.emplace_back();
    return out;
}

engine::SkinnedMeshRenderer* CharacterObjectBakeable::GetItemComponent(CharacterParts part) {
    const auto it = renderers_.find(part);
    return it == renderers_.end() ? nullptr : it->second.Get();
}

// Order is item order, then component order within each object. Items whose object is null add
// nothing.
std::vector<BonePlacementMeta*> CharacterObjectBakeable::GetItemSubComponents(CharacterParts part) {
    std::vector<BonePlacementMeta*> out;
    const auto it = items_.find(part);
    if (it == items_.end()) return out;
    for (const CreatorBaseComponent::ItemInfo& info : it->second) {
        if (engine::Object* object = info.GetParentGO()) {
            for (BonePlacementMeta* placement : object->GetComponents<BonePlacementMeta>()) out.push_back(placement);
        }
    }
    return out;
}

// Joints of several attached meshes on one object are appended into a single list, without a mark
// of which mesh each came from.
std::vector<BakeAttachJoint> CharacterObjectBakeable::GetAttachJoints(const BakeItemInfo& item) {
    std::vector<BakeAttachJoint> out;
    engine::Object* object = item.parentGO.Get();
    if (!object) return out;
    for (const AttachMeshObject* attach : object->GetComponents<AttachMeshObject>()) {
        for (const AttachMeshObject::JointDescriptor& joint : attach->attachJoints) out.push_back({joint.attachedID, joint.Position});
    }
    return out;
}

} // namespace qv
