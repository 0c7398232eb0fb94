#pragma once
// A skinned part (head, hair, top, bottom, shoes, facial hair): the item's mesh bound to the
// character's bones with the item's skin weights, the head's proportions moved onto the skeleton,
// facial hair glued to the head, and the material's gradient banded from skin and variation.
#include "characters/items/SerializedTransformDictionary.h"
#include "characters/items/SkinWeights.h"
#include "characters/object/CreatorBaseComponent.h"
#include "engine/Bounds.h"
#include "engine/Matrix4x4.h"
#include "engine/Quaternion.h"

#include <map>
#include <string>
#include <vector>

namespace engine {
class SkinnedMeshRenderer;
class Texture2D;
}

namespace qv {

class CharacterItemMeta;

class CreatorMeshComponent : public CreatorBaseComponent {
public:
    using BindPoseMap = std::map<std::string, engine::Matrix4x4>;
    using RotationMap = std::map<std::string, engine::Quaternion>;

    CreatorMeshComponent(std::string id, CharacterObject* character, CharacterParts part, CCItem* item,
                         std::shared_ptr<ItemVariation> variation, const SerializedTransformDictionary& bones,
                         const BindPoseMap& bindPoses, const RotationMap& initialRotations, MaterialSetting materialSetting,
                         const AssignItemCallback& assignItem, std::vector<CharacterParts> dependencies);
    // For the film's own components: everything else empty.
    CreatorMeshComponent(CharacterObject* character, CharacterParts part, const SerializedTransformDictionary& bones);

    void Update() override;
    void Destroy() override;
    void Unload() override;

    // Head items move shared joints to their proportions; the bind poses follow when asked.
    void UpdateAvatarJointPlacement(engine::Object* object, bool computeBindPoses);
    // Facial hair: its attach joints on the head's surface become bones of this part.
    void AttachFacialHair(engine::Object* object);
    void BindToMesh(engine::SkinnedMeshRenderer* renderer);
    void ApplyMaterialSettings();

    engine::SkinnedMeshRenderer* SkinnedMesh() const;
    engine::Object* CharacterItem() const { return characterItem_.Get(); }
    engine::Material* Material() const;
    engine::Texture2D* AppliedTexture() const;
    engine::Texture2D* VariationTexture() const override { return variationTexture_.Get(); }

    SerializedTransformDictionary Bones;
    BindPoseMap BindPoses;
    RotationMap InitialRotations;

private:
    engine::Ref<engine::Object> characterItem_;
    engine::Ref<engine::SkinnedMeshRenderer> skinnedMesh_;
    engine::Material* material_ = nullptr;
    bool usePatternTexture_ = false;
    engine::Bounds localBoundingBox_{};
    engine::Ref<engine::Texture2D> appliedTexture_;
    engine::Ref<engine::Texture2D> variationTexture_;
    std::vector<std::string> boundBones_;
    std::vector<WeightTable> weights_;
    MaterialSetting materialSetting_;
};

} // namespace qv
