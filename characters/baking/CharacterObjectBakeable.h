#pragma once
// The live character object as character baking reads it: a component on the character's
// skeleton object holding what the bake reads of the character as it stood when attached (its
// parts' objects by handle, their skinned renderers, its bind poses), so nothing here outlives
// the character's objects. Attach again after an edit.
#include "characters/baking/IBakeableCharacter.h"
#include "characters/object/CreatorBaseComponent.h"
#include "engine/Component.h"

namespace qv {

class CharacterObject;

class CharacterObjectBakeable : public engine::Component, public IBakeableCharacter {
public:
    // On the character's skeleton object, taken from the character now; null when it has none.
    static CharacterObjectBakeable* Attach(const CharacterObject& character);

    std::vector<BakeItemInfo> GetComponentInfo(CharacterParts part) override;
    engine::SkinnedMeshRenderer* GetItemComponent(CharacterParts part) override;
    std::vector<BonePlacementMeta*> GetItemSubComponents(CharacterParts part) override;
    std::vector<BakeAttachJoint> GetAttachJoints(const BakeItemInfo& item) override;
    const std::map<std::string, engine::Matrix4x4>& outputBindPoses() const override { return bindPoses_; }

private:
    std::map<CharacterParts, std::vector<CreatorBaseComponent::ItemInfo>> items_;
    std::map<CharacterParts, engine::Ref<engine::SkinnedMeshRenderer>> renderers_;
    std::map<std::string, engine::Matrix4x4> bindPoses_;
};

} // namespace qv
