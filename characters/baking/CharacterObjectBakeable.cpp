#include "characters/baking/CharacterObjectBakeable.h"

#include "characters/baked/BonePlacementMeta.h"
#include "characters/mesh/AttachMeshObject.h"
#include "characters/object/CharacterObject.h"
#include "characters/object/CreatorMeshComponent.h"
#include "engine/Object.h"

namespace qv {

CharacterObjectBakeable* CharacterObjectBakeable::Attach(CharacterObject& character) {
    engine::Object* avatar = character.AvatarObject();
    if (!avatar) return nullptr;
    auto* bakeable = avatar->GetComponent<CharacterObjectBakeable>();
    if (!bakeable) bakeable = avatar->AddComponent<CharacterObjectBakeable>();
    bakeable->character_ = &character;
    return bakeable;
}

std::vector<BakeItemInfo> CharacterObjectBakeable::GetComponentInfo(CharacterParts part) {
    std::vector<BakeItemInfo> out;
    for (const CharacterObject::ItemInfo& info : character_->GetComponentInfo(part)) {
        out.push_back({info.GetParentGO(), info.GetMesh(), info.GetMaterial(), info.GetSerializedType(), info.GetID()});
    }
    if (out.empty()) out.emplace_back();
    return out;
}

engine::SkinnedMeshRenderer* CharacterObjectBakeable::GetItemComponent(CharacterParts part) {
    // Only a skinned part that was built has a renderer to combine.
    auto* mesh = character_->GetItemCommand<CreatorMeshComponent>(part);
    return mesh ? mesh->SkinnedMesh() : nullptr;
}

std::vector<BonePlacementMeta*> CharacterObjectBakeable::GetItemSubComponents(CharacterParts part) {
    return character_->GetItemSubComponents<BonePlacementMeta>(part);
}

std::vector<BakeAttachJoint> CharacterObjectBakeable::GetAttachJoints(const BakeItemInfo& item) {
    std::vector<BakeAttachJoint> out;
    engine::Object* object = item.parentGO.Get();
    if (!object) return out;
    for (const AttachMeshObject* attach : object->GetComponents<AttachMeshObject>()) {
        for (const AttachMeshObject::JointDescriptor& joint : attach->attachJoints) out.push_back({joint.attachedID, joint.Position});
    }
    return out;
}

const std::map<std::string, engine::Matrix4x4>& CharacterObjectBakeable::outputBindPoses() const { return character_->GetBindPoses(); }

} // namespace qv
