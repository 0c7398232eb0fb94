#include "characters/items/CreatorItemTypes.h"

#include "characters/items/AccesoryPlacementMeta.h"
#include "characters/items/AttachItemMeta.h"
#include "characters/items/CharacterAvatarMeta.h"
#include "characters/items/CharacterItemMeta.h"
#include "characters/items/CharacterTables.h"
#include "characters/mesh/AttachMeshObject.h"
#include "characters/quicklz/CompressedSVGfile.h"
#include "content/ContentMeta.h"
#include "contentfile/TypeRegistry.h"

namespace qv {
namespace {

using A = SerializedAssemblyType;

template <class D>
void DescriptorFields(TypeBuilder<D> b) {
    b.Field("SVG", static_cast<std::shared_ptr<SVGfile> D::*>(&DescriptorBase::SVG))
        .Field("ID", static_cast<std::string D::*>(&DescriptorBase::ID))
        .Field("Type", static_cast<std::string D::*>(&DescriptorBase::Type))
        .Field("Category", static_cast<std::string D::*>(&DescriptorBase::Category))
        .Field("Color1", static_cast<engine::Color D::*>(&DescriptorBase::Color1))
        .Field("Color2", static_cast<engine::Color D::*>(&DescriptorBase::Color2))
        .Field("Color3", static_cast<engine::Color D::*>(&DescriptorBase::Color3))
        .Field("Color4", static_cast<engine::Color D::*>(&DescriptorBase::Color4))
        .Field("Color5", static_cast<engine::Color D::*>(&DescriptorBase::Color5));
}

template <class Dictionary>
void DictionaryType(TypeRegistry& r, const char* name) {
    using Values = decltype(Dictionary::values);
    r.Value<Dictionary>(A::CURRENT, name)
        .Field("keys", static_cast<std::vector<std::string> Dictionary::*>(&Dictionary::keys))
        .Field("values", static_cast<Values Dictionary::*>(&Dictionary::values));
}

// The bones come as a pointer collection of the skeleton's transforms.
bool StoreBones(std::vector<engine::Ref<engine::Transform>>& bones, const std::any& value) {
    if (!value.has_value()) {
        bones.clear();
        return true;
    }
    const ArrayPtr* array = std::any_cast<ArrayPtr>(&value);
    if (!array || !*array) return false;
    std::vector<engine::Ref<engine::Transform>> built;
    built.reserve((*array)->items.size());
    for (const std::any& item : (*array)->items) {
        engine::Transform* const* bone = std::any_cast<engine::Transform*>(&item);
        if (item.has_value() && !bone) return false;
        built.emplace_back(bone ? *bone : nullptr);
    }
    bones = std::move(built);
    return true;
}

} // namespace

void RegisterCreatorItemTypes() {
    static const bool registered = [] {
        RegisterContentTypes();
        TypeRegistry& r = TypeRegistry::Shared();
        r.Value<SVGLayer>(A::CURRENT, "SVGLayer").Field("LayerName", &SVGLayer::LayerName).Field("SVG_data", &SVGLayer::SVG_data);
        r.Class<SVGfile>(A::CURRENT, "SVGfile").Field("Name", &SVGfile::Name).Field("Layers", &SVGfile::Layers);
        DescriptorFields(r.Class<DescriptorBase>(A::CURRENT, "DescriptorBase"));
        DescriptorFields(r.Class<GradientDescriptor>(A::CURRENT, "GradientDescriptor").Field("Item", &GradientDescriptor::Item));
        DescriptorFields(r.Class<TextureDescriptor>(A::CURRENT, "TextureDescriptor").Field("Item", &TextureDescriptor::Item));
        DescriptorFields(r.Class<SetDescriptor>(A::CURRENT, "SetDescriptor").Field("Categories", &SetDescriptor::Categories));
        DictionaryType<SerializedGradientDictionary>(r, "SerializedGradientDictionary");
        DictionaryType<SerializedTextureDictionary>(r, "SerializedTextureDictionary");
        DictionaryType<SerializedVariationDictionary>(r, "SerializedVariationDictionary");
        DictionaryType<SerializedSetDictionary>(r, "SerializedSetDictionary");
        r.Class<SerializedTransformDictionary>(A::CURRENT, "SerializedTransformDictionary")
            .Field("keys", static_cast<std::vector<std::string> SerializedTransformDictionary::*>(&SerializedTransformDictionary::keys))
            .ConvertedField("values",
                            static_cast<std::vector<engine::Ref<engine::Transform>> SerializedTransformDictionary::*>(
                                &SerializedTransformDictionary::values),
                            &StoreBones);
        r.Value<SkinWeights>(A::CURRENT, "SkinWeights").Field("Weights", &SkinWeights::Weights);
        r.Component<CharacterItemMeta>(A::CURRENT, "CharacterItemMeta")
            .Field("ID", &CharacterItemMeta::ID)
            .Field("SVG", &CharacterItemMeta::SVG)
            .Field("IsOnlyVariation", &CharacterItemMeta::IsOnlyVariation)
            .Field("IsEmptyItem", &CharacterItemMeta::IsEmptyItem)
            .Field("SortIndex", &CharacterItemMeta::SortIndex)
            .Field("Variations", &CharacterItemMeta::Variations)
            .Field("Sets", &CharacterItemMeta::Sets)
            .Field("Global", &CharacterItemMeta::Global)
            .Field("VisibleOutsideSet", &CharacterItemMeta::VisibleOutsideSet)
            .Field("Weights", &CharacterItemMeta::Weights)
            .Field("BoundBones", &CharacterItemMeta::BoundBones);
        r.Component<CharacterAvatarMeta>(A::CURRENT, "CharacterAvatarMeta")
            .Field("ID", &CharacterAvatarMeta::ID)
            .Field("Bones", &CharacterAvatarMeta::Bones);
        r.Component<AttachItemMeta>(A::CURRENT, "AttachItemMeta")
            .Field("Bone", &AttachItemMeta::Bone)
            .Field("EulerOffset", &AttachItemMeta::EulerOffset);
        r.Value<AttachMeshObject::JointDescriptor>(A::CURRENT, "JointDescriptor")
            .Field("jointName", &AttachMeshObject::JointDescriptor::jointName)
            .Field("attachedID", &AttachMeshObject::JointDescriptor::attachedID)
            .Field("Position", &AttachMeshObject::JointDescriptor::Position);
        r.Component<AttachMeshObject>(A::CURRENT, "AttachMeshObject").Field("attachJoints", &AttachMeshObject::attachJoints);
        r.Component<AccesoryPlacementMeta>(A::CURRENT, "AccesoryPlacementMeta").Field("ParentBone", &AccesoryPlacementMeta::ParentBone);
        r.Class<CompressedSVGfile>(A::CURRENT, "CompressedSVGfile").Field("Compressed_SVG", &CompressedSVGfile::Compressed_SVG);
        r.Component<CharacterTables>(A::CURRENT, "CharacterTables")
            .Field("ColorVariations", &CharacterTables::ColorVariations)
            .Field("SkinVariations", &CharacterTables::SkinVariations)
            .Field("HairColorVariations", &CharacterTables::HairColorVariations)
            .Field("EyeColorVariations", &CharacterTables::EyeColorVariations)
            .Field("LipColorVariations", &CharacterTables::LipColorVariations)
            .Field("PatternVariations", &CharacterTables::PatternVariations)
            .Field("MakeupTextures", &CharacterTables::MakeupTextures)
            .Field("EyebrowTextures", &CharacterTables::EyebrowTextures)
            .Field("Sets", &CharacterTables::Sets);
        return true;
    }();
    (void)registered;
}

} // namespace qv
