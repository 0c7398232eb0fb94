#pragma once
// A live character for the bake tests: part items, renderers, bind poses, placements and attach
// joints as the creator's character object hands them over.
#include "characters/baking/IBakeableCharacter.h"
#include "engine/Component.h"
#include "engine/Renderer.h"

#include <map>
#include <string>
#include <vector>

namespace qv::test {

// A live character of quads on a three-bone skeleton: what the creator's character object hands
// the bake.
class FakeBakeableCharacter : public engine::Component, public IBakeableCharacter {
public:
    struct Part {
        std::vector<BakeItemInfo> items;
        engine::SkinnedMeshRenderer* renderer = nullptr;
    };
    std::map<CharacterParts, Part> partsByKind;
    std::map<std::string, engine::Matrix4x4> poses;
    std::vector<BonePlacementMeta*> placements;
    std::vector<BakeAttachJoint> joints;
    int infoCalls = 0;

    std::vector<BakeItemInfo> GetComponentInfo(CharacterParts part) override {
        ++infoCalls;
        auto it = partsByKind.find(part);
        if (it == partsByKind.end() || it->second.items.empty()) return {BakeItemInfo{}};
        return it->second.items;
    }
    engine::SkinnedMeshRenderer* GetItemComponent(CharacterParts part) override {
        auto it = partsByKind.find(part);
        return it == partsByKind.end() ? nullptr : it->second.renderer;
    }
    std::vector<BonePlacementMeta*> GetItemSubComponents(CharacterParts part) override {
        return part == CharacterParts::Head ? placements : std::vector<BonePlacementMeta*>{};
    }
    std::vector<BakeAttachJoint> GetAttachJoints(const BakeItemInfo& item) override {
        return item.id == "facialhair.with.joints" ? joints : std::vector<BakeAttachJoint>{};
    }
    const std::map<std::string, engine::Matrix4x4>& outputBindPoses() const override { return poses; }
};

} // namespace qv::test
