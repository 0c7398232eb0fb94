#pragma once
// What character baking reads of the live character being baked. The live character object of the
// creator implements it; the bake consumes the character (its part meshes get atlas texture
// coordinates, its part renderers' objects and its avatar object are destroyed).
#include "characters/data/CharacterParts.h"
#include "characters/data/QCDdataType.h"
#include "engine/Matrix4x4.h"
#include "engine/Ref.h"
#include "engine/Vector3.h"

#include <map>
#include <string>
#include <vector>

namespace engine {
class Material;
class Mesh;
class Object;
class SkinnedMeshRenderer;
} // namespace engine

namespace qv {

class BonePlacementMeta;

// One scene object a part contributes.
struct BakeItemInfo {
    engine::Ref<engine::Object> parentGO;
    engine::Mesh* mesh = nullptr;  // the character's
    engine::Material* material = nullptr;
    QCDdataType elementType = QCDdataType::None;  // the element a static item is stored under
    std::string id;                               // the creator item id
};

// An attach joint of an attached mesh (facial hair): a vertex of the body and where it sits.
struct BakeAttachJoint {
    int attachedID = 0;
    engine::Vector3 Position;
};

class IBakeableCharacter {
public:
    virtual ~IBakeableCharacter() = default;
    // The part's items in order; a part the character lacks gives one empty item.
    virtual std::vector<BakeItemInfo> GetComponentInfo(CharacterParts part) = 0;
    // The skinned renderer of the part (on its first item); null for none.
    virtual engine::SkinnedMeshRenderer* GetItemComponent(CharacterParts part) = 0;
    // The bone placement components on the part's item objects, in order.
    virtual std::vector<BonePlacementMeta*> GetItemSubComponents(CharacterParts part) = 0;
    // The attach joints of an item's attached mesh; none when the item has no attached mesh.
    virtual std::vector<BakeAttachJoint> GetAttachJoints(const BakeItemInfo& item) = 0;
    // Bind poses by bone name, as the character's skeleton gives them.
    virtual const std::map<std::string, engine::Matrix4x4>& outputBindPoses() const = 0;
};

} // namespace qv
