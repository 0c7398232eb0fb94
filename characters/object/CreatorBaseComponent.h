#pragma once
// One part of a live character made from one creator item: what every part component shares (its
// item and variation, the delete actions run by Destroy, the scene objects it reports).
#include "characters/data/CharacterParts.h"
#include "characters/data/QCDdataType.h"
#include "engine/Ref.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class Material;
class Mesh;
class Object;
class Texture2D;
class Transform;
}

namespace qv {

class CCItem;
class CharacterItemManager;
class CharacterObject;
class ItemVariation;

class CreatorBaseComponent {
public:
    // One scene object a part contributed, as baking and the baked character read it. The mesh
    // and material belong to the object and read as null once it is gone.
    class ItemInfo {
    public:
        ItemInfo() = default;
        ItemInfo(engine::Object* parentGO, engine::Mesh* mesh, engine::Material* material, QCDdataType elementType, std::string id);
        engine::Object* GetParentGO() const;
        engine::Mesh* GetMesh() const;
        engine::Material* GetMaterial() const;
        QCDdataType GetSerializedType() const { return elementType_; }
        const std::string& GetID() const { return id_; }

    private:
        engine::Ref<engine::Object> parentGO_;
        engine::Mesh* mesh_ = nullptr;
        engine::Material* material_ = nullptr;
        QCDdataType elementType_ = QCDdataType::None;
        std::string id_;
    };
    using AssignItemCallback = std::function<void(CharacterParts, const ItemInfo&)>;
    using MaterialSetting = std::function<void(engine::Material*)>;

    CreatorBaseComponent(std::string id, CharacterObject* character, CharacterParts part, std::shared_ptr<ItemVariation> variation);
    virtual ~CreatorBaseComponent() = default;
    CreatorBaseComponent(const CreatorBaseComponent&) = delete;
    CreatorBaseComponent& operator=(const CreatorBaseComponent&) = delete;

    // Bind, show and apply materials.
    virtual void Update() = 0;
    virtual bool Validate() const { return valid; }
    // Destroys what the component made.
    virtual void Destroy() = 0;
    // Hands the item back to the catalogue.
    virtual void Unload() = 0;

    // Under the skeleton's object; nothing without one.
    void ParentToAvatar(engine::Object* object) const;
    // The renderer of the transform, or of each child when it carries none.
    static void ToggleRenderer(engine::Transform& root, bool on);

    // The item record, while the catalogue holds it.
    CCItem* GetCachedItem() const;
    ItemVariation* GetVariation() const { return variationItem.get(); }
    // The texture the part took from its variation; a gradient variation bakes a new one on every
    // request, so other parts read this one.
    virtual engine::Texture2D* VariationTexture() const { return nullptr; }
    const std::string& GetItemID() const { return id; }
    CharacterParts Part() const { return part; }

    bool HasBindChanged = false;
    bool IsUpdated = false;
    std::vector<CharacterParts> Dependencies;

protected:
    void RunDeleteActions();
    CharacterItemManager* Catalogue() const;

    CharacterObject* character = nullptr;
    std::shared_ptr<ItemVariation> variationItem;
    CharacterParts part;
    bool valid = false;
    std::string id;
    std::vector<std::function<void()>> deleteActions;
};

} // namespace qv
