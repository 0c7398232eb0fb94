#pragma once
// The live character object as character baking reads it. Kept as a component on the character's
// skeleton object, so a bake's handle to it reads as null once the character has destroyed its
// skeleton; the character object itself must outlive that object.
#include "characters/baking/IBakeableCharacter.h"
#include "engine/Component.h"

namespace qv {

class CharacterObject;

class CharacterObjectBakeable : public engine::Component, public IBakeableCharacter {
public:
    // Added to the character's skeleton object; null when the character has none.
    static CharacterObjectBakeable* Attach(CharacterObject& character);

    std::vector<BakeItemInfo> GetComponentInfo(CharacterParts part) override;
    engine::SkinnedMeshRenderer* GetItemComponent(CharacterParts part) override;
    std::vector<BonePlacementMeta*> GetItemSubComponents(CharacterParts part) override;
    std::vector<BakeAttachJoint> GetAttachJoints(const BakeItemInfo& item) override;
    const std::map<std::string, engine::Matrix4x4>& outputBindPoses() const override;

private:
    CharacterObject* character_ = nullptr;
};

} // namespace qv
