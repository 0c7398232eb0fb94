#pragma once
// A rigid part (eyes, teeth and tongue, accessories): each object of the item that names a bone
// is fixed to that bone with its rotation offset and coloured by the variation's own texture.
#include "characters/items/SerializedTransformDictionary.h"
#include "characters/object/CreatorBaseComponent.h"
#include "engine/Quaternion.h"

#include <map>
#include <string>
#include <vector>

namespace qv {

class CreatorStaticComponent : public CreatorBaseComponent {
public:
    using RotationMap = std::map<std::string, engine::Quaternion>;

    CreatorStaticComponent(std::string id, CharacterObject* character, CharacterParts part, CCItem* item,
                           std::shared_ptr<ItemVariation> variation, const SerializedTransformDictionary& bones,
                           const RotationMap& initialRotations, MaterialSetting materialSetting, const AssignItemCallback& assignItem);
    // For the film's own components: everything else empty.
    CreatorStaticComponent(CharacterObject* character, CharacterParts part, const SerializedTransformDictionary& bones,
                           const RotationMap& initialRotations);

    void Update() override;
    void Destroy() override;
    void Unload() override;

    // Walks the transform and its descendants, parents first, recording each attached object.
    void SetupStaticObjects(engine::Transform& transform, const AssignItemCallback& assignItem);
    void ApplyMaterialSettings();
    // The element type of an attached object of the part, by its name.
    static QCDdataType ElementTypeOf(CharacterParts part, const std::string& objectName);

    engine::Object* LocalInstance() const { return localInstance_.Get(); }

private:
    engine::Ref<engine::Object> localInstance_;
    MaterialSetting materialSetting_;
    SerializedTransformDictionary bones_;
    RotationMap initialRotations_;
    std::vector<std::function<void()>> positionAction_;
    std::vector<std::function<engine::Material*()>> objectMaterials_;
    AssignItemCallback assignItemCallback_;
};

} // namespace qv
