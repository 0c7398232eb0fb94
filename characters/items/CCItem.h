#pragma once
// A creator item: what the creator catalogue learned of one item file at start-up (its metadata
// and variation descriptors), the references of the character parts that use it and, while it
// is referenced, its loaded node tree. Main thread only.
#include "characters/data/BundleType.h"
#include "characters/items/CharacterItemData.h"
#include "characters/items/DescriptorBase.h"
#include "characters/items/ItemVariation.h"
#include "content/ContentBase.h"
#include "contentfile/EngineNodeBase.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qv {

class CCItem : public ContentBase {
public:
    using Descriptors = std::vector<std::shared_ptr<DescriptorBase>>;

    CCItem() = default;
    CCItem(std::string id, std::string category, std::string gender, qv::BundleType bundleType, FileHandlePtr file,
           const BundleVersion* version, std::uint32_t checksum, ContentLocation location);

    std::string TypeCategory;
    std::string Gender;
    qv::BundleType BundleType = qv::BundleType::UnknownType;
    bool IsCached = false;
    std::int32_t ReferenceCount = 0;
    std::int32_t RandomWeight = 0;

    // An id holding ".head." is a head item.
    bool IsHeadItem() const { return ID.find(".head.") != std::string::npos; }
    void SetDependencies(CharacterItemData metaData, Descriptors descriptors);
    const std::optional<CharacterItemData>& MetaData() const { return metaData_; }
    const Descriptors& GetVariations() const { return descriptors_; }

    bool Validate() const override { return true; }
    // The item as the creator page lists it.
    engine::Json GetJsonRepresentation() const override;
    // Items are not content of the catalogue's kinds; asking is a fault of the caller.
    ResourceType GetContentType() const override;
    void DisableBackup() override {}

    void IncrementReferenceCount() { ++ReferenceCount; }
    void DecrementReferenceCount() {
        if (ReferenceCount > 0) --ReferenceCount;
    }
    // Keeps the tree (none when the file gave none), marks the item loaded, one more reference.
    void Load(NodePtr root);
    // Back to unloaded: no references, the tree's objects destroyed.
    void Unload(bool editorMode);
    EngineNodeBase* GetRootNode() const { return rootNode_.get(); }
    // The loaded tree's object; null when not loaded.
    engine::Object* GetSceneObject();
    // A new copy of the loaded tree's object; null when not loaded.
    using ContentBase::CreateContentInstance;
    engine::Object* CreateContentInstance();
    void SetActive(bool toggle);

    // The variation of that id from the item's colour and texture tables; null when the item is
    // not loaded or has none of that id. Every call makes new variations.
    std::shared_ptr<ItemVariation> GetVariation(const std::string& id);

    // 1 for null; otherwise by sort index, ascending.
    virtual int CompareTo(const CCItem* other) const;
    // A descriptor drawn with the random weights of the item's category; null for none.
    virtual const DescriptorBase* ChooseRandomVariation(const std::string& gender) const;
    // The main icon's layer of that name, or the icon of the variation whose first layer has that
    // name, as SVG text; none when there is no such layer. Throws QuickLZ::Error for a layer that
    // is not a QuickLZ block.
    virtual std::optional<std::string> GetSVGMainIcon(const std::string& layerID) const;
    virtual std::optional<std::string> GetSVGVariationIcon(const std::string& layerID) const;
    engine::Json GetSimplifiedJsonRepresentation() const { return {{"id", ID}, {"type", "item"}}; }

    // "type=<kind>&item=<id>&variation=<layer>.svg", behind the records' base address when set.
    static std::string IconAddress(const std::string& kind, const std::string& itemId, const std::string& layer);

    // The weight of this item among itemCount of its category in a random choice, kept in RandomWeight.
    int ComputeItemRandomWeight(const std::string& gender, int itemCount);

    // Random weights by category: an item or variation id and its bias per gender.
    struct WeightParameter {
        std::string ID;
        bool IsVariationBias = false;
        std::int32_t maleBias = 1;
        std::int32_t femaleBias = 1;
        std::int32_t GetBias(const std::string& gender) const {
            return gender == "male" ? maleBias : (gender == "female" ? femaleBias : 1);
        }
    };
    static const std::map<std::string, std::vector<WeightParameter>>& CCItemWeights();
    // The voice variations the random weights favour for each gender.
    static constexpr const char* kMaleVoiceVariation = "tomas";
    static constexpr const char* kFemaleVoiceVariation = "greta";

    std::map<std::string, std::shared_ptr<ItemVariation>> itemVariations;

protected:
    // The layer's bytes as SVG text: compressed in item files.
    virtual std::string LayerText(const SVGLayer& layer) const;

    std::optional<CharacterItemData> metaData_;
    NodePtr rootNode_;
    engine::Ref<engine::Object> cachedObject_;
    Descriptors descriptors_;
};

} // namespace qv
