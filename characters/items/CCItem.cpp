/*
 * Holds an item's two kinds of data, which have different lifetimes. SetDependencies supplies
 * metadata and descriptors, and these alone feed sorting, the JSON listing, the icons and the
 * random draws, so all of that works with no tree loaded. Load supplies the node tree, which the
 * scene object, copies and GetVariation need until Unload destroys it. The listing hands out icon
 * addresses built from layer names, and the two SVG getters find a layer again by the same name.
 */
#include "characters/items/CCItem.h"

#include "characters/items/CharacterTables.h"
#include "characters/items/ItemVariationType.h"
#include "characters/quicklz/QuickLZ.h"
#include "engine/Random.h"

#include <stdexcept>

namespace qv {

CCItem::CCItem(std::string id, std::string category, std::string gender, qv::BundleType bundleType, FileHandlePtr file,
               const BundleVersion* version, std::uint32_t checksum, ContentLocation location)
    : ContentBase(std::move(file), version, checksum, location), TypeCategory(std::move(category)),
      Gender(std::move(gender)), BundleType(bundleType) {
    // ID is inherited, so it cannot be set in the initializer list.
    ID = std::move(id);
}

void CCItem::SetDependencies(CharacterItemData metaData, Descriptors descriptors) {
    metaData_ = std::move(metaData);
    descriptors_ = std::move(descriptors);
}

ResourceType CCItem::GetContentType() const {
    throw std::logic_error("creator items have no content type");
}

// Loading itself counts as one reference, so a freshly loaded item that had none stands at 1. A
// null root is accepted: the item is marked cached, but its object getters return null.
void CCItem::Load(NodePtr root) {
    rootNode_ = std::move(root);
    IsCached = true;
    IncrementReferenceCount();
}

// Drops the count to zero whatever it was, so callers must know that nobody still uses the tree.
// Destroy runs through the root node and therefore has to come before the reset.
void CCItem::Unload(bool editorMode) {
    IsCached = false;
    ReferenceCount = 0;
    if (rootNode_) rootNode_->Destroy(editorMode);
    rootNode_.reset();
    cachedObject_ = nullptr;
}

engine::Object* CCItem::GetSceneObject() {
    engine::Object* object = rootNode_ ? rootNode_->GetSceneObject() : nullptr;
    cachedObject_ = object;
    return object;
}

void CCItem::SetActive(bool toggle) {
    if (rootNode_) rootNode_->SetActive(toggle);
}

// An item without metadata sorts as index 0, level with items whose SortIndex is 0 and after those
// with a negative one.
int CCItem::CompareTo(const CCItem* other) const {
    if (!other) return 1;
    const std::int32_t mine = metaData_ ? metaData_->SortIndex : 0;
    const std::int32_t theirs = other->metaData_ ? other->metaData_->SortIndex : 0;
    return mine < theirs ? -1 : (mine > theirs ? 1 : 0);
}

// Kind "CCMainIcon", item "a.b" and layer "base" give
// "type=CCMainIcon&item=a.b&variation=base.svg". The parts are joined unescaped.
std::string CCItem::IconAddress(const std::string& kind, const std::string& itemId, const std::string& layer) {
    return (USE_BASE_URL ? BASE_URL : std::string()) + "type=" + kind + "&item=" + itemId + "&variation=" + layer + ".svg";
}

engine::Json CCItem::GetJsonRepresentation() const {
    engine::Json json = engine::Json::object();
    if (metaData_) {
        json["global"] = metaData_->Global;
        json["onlyvariation"] = metaData_->IsOnlyVariation;
        json["empty"] = metaData_->IsEmptyItem;
        json["visibleoutsideset"] = metaData_->VisibleOutsideSet;
    }
    json["id"] = ID;
    engine::Json icons = engine::Json::object();
    if (metaData_ && metaData_->SVG) {
        for (const SVGLayer& layer : metaData_->SVG->Layers) {
            icons[layer.LayerName] = IconAddress("CCMainIcon", ID, layer.LayerName);
        }
    }
    json["icons"] = std::move(icons);
    json["preInstalled"] = FilePreInstalled();
    engine::Json variations = engine::Json::array();
    if (metaData_) {
        for (const auto& descriptor : descriptors_) {
            // The same test as in GetSVGVariationIcon: a variation is listed only if it has a
            // first layer, because that layer's name is the key its icon is later found by.
            if (!descriptor || !descriptor->SVG || descriptor->SVG->Layers.empty()) continue;
            const std::string& layer = descriptor->SVG->Layers.front().LayerName;
            variations.push_back({{"id", descriptor->ID},
                                  {"type", descriptor->Type},
                                  {"icon", {{layer, IconAddress("CCVariationIcon", ID, layer)}}}});
        }
    }
    json["variations"] = std::move(variations);
    json["sets"] = metaData_ ? engine::Json(metaData_->Sets) : engine::Json::array();
    if (!CONTENT_UPDATE_DISABLED()) json["checksum"] = CRC32Checksum;
    return json;
}

engine::Object* CCItem::CreateContentInstance() {
    engine::Object* copy = rootNode_ ? rootNode_->InstantiateContent() : nullptr;
    // From here cachedObject_ refers to the copy, until GetSceneObject points it back at the
    // tree's own object. A failed copy leaves it unchanged.
    if (copy) cachedObject_ = copy;
    return copy;
}

// The map is emptied before any check, so even a call with an empty id drops the variations of the
// previous call. Those a caller still holds live on through their shared pointers.
std::shared_ptr<ItemVariation> CCItem::GetVariation(const std::string& id) {
    itemVariations.clear();
    engine::Object* object = rootNode_ ? rootNode_->GetSceneObject() : nullptr;
    if (id.empty() || !object) return nullptr;
    if (auto* tables = object->GetComponent<CharacterTables>()) {
        // Generic because the tables hold different descriptor types: the type is taken from the
        // table's pointer values and selects the matching ItemVariationType.
        auto add = [this](auto& table) {
            using Value = typename std::remove_cvref_t<decltype(table.values)>::value_type;
            using Descriptor = typename Value::element_type;
            const auto& keys = table.GetKeys();
            for (const std::string& key : keys) {
                auto value = table.GetItem(key);
                // The first table to hold a key wins, so the order of the add calls below decides
                // which variation a duplicated id yields.
                if (!value || itemVariations.count(key)) continue;
                itemVariations[key] = std::make_shared<ItemVariationType<Descriptor>>(key, std::move(value));
            }
        };
        add(tables->ColorVariations);
        add(tables->SkinVariations);
        add(tables->HairColorVariations);
        add(tables->PatternVariations);
        add(tables->EyeColorVariations);
        add(tables->LipColorVariations);
        add(tables->MakeupTextures);
        add(tables->EyebrowTextures);
    }
    const auto it = itemVariations.find(id);
    return it == itemVariations.end() ? nullptr : it->second;
}

std::string CCItem::LayerText(const SVGLayer& layer) const {
    const std::vector<std::uint8_t> text = QuickLZ::Decompress(layer.SVG_data);
    return std::string(text.begin(), text.end());
}

std::optional<std::string> CCItem::GetSVGMainIcon(const std::string& layerID) const {
    if (!metaData_ || !metaData_->SVG) return std::nullopt;
    for (const SVGLayer& layer : metaData_->SVG->Layers) {
        if (layer.LayerName == layerID) return LayerText(layer);
    }
    return std::nullopt;
}

std::optional<std::string> CCItem::GetSVGVariationIcon(const std::string& layerID) const {
    for (const auto& descriptor : descriptors_) {
        if (!descriptor || !descriptor->SVG || descriptor->SVG->Layers.empty()) continue;
        const SVGLayer& first = descriptor->SVG->Layers.front();
        if (first.LayerName == layerID) return LayerText(first);
    }
    return std::nullopt;
}

// Each row gives an id, the variation flag, the male bias and the female bias. The table is built
// on the first call and shared by all items.
const std::map<std::string, std::vector<CCItem::WeightParameter>>& CCItem::CCItemWeights() {
    static const std::map<std::string, std::vector<WeightParameter>> table = {
        {"facialhair", {{"model.neutral.facialhair.empty", false, 4, 8}}},
        {"makeup", {{"makeup.gradient.empty", true, 8, 2}}},
        {"lips", {{"lips.gradient.neutral", true, 5, 1}}},
        {"accessories", {{"static.neutral.accessories.empty", false, 50, 50}}},
        {"head",
         {{"skin.gradient.olive", true, 2, 2},
          {"skin.gradient.tanned", true, 3, 3},
          {"skin.gradient.fair", true, 2, 2},
          {"skin.gradient.ebony", true, 2, 2},
          {"skin.gradient.bronze", true, 2, 2},
          {"skin.gradient.pale", true, 1, 1}}},
        {"voice", {{kMaleVoiceVariation, true, 4, 1}, {kFemaleVoiceVariation, true, 1, 4}}},
    };
    return table;
}

// Ordinary items weigh 1. A listed one weighs its bias times the number of other items, so its
// share does not shrink as the category grows: "static.neutral.accessories.empty" among 11 items
// gets (11 - 1) * 50 = 500, against 1 for each unlisted item.
int CCItem::ComputeItemRandomWeight(const std::string& gender, int itemCount) {
    RandomWeight = 1;
    const auto& table = CCItemWeights();
    if (const auto it = table.find(TypeCategory); it != table.end()) {
        for (const WeightParameter& entry : it->second) {
            if (entry.ID == ID) RandomWeight = (itemCount - 1) * entry.GetBias(gender);
        }
    }
    return RandomWeight;
}

// Weights run parallel to descriptors_, starting at 1, and a listed id gets its bias times the
// number of other descriptors. With "tomas" then "greta" in a voice item and gender "male", m is 2
// and the weights are 4 and 1, total 5.
const DescriptorBase* CCItem::ChooseRandomVariation(const std::string& gender) const {
    const int m = static_cast<int>(descriptors_.size());
    std::vector<int> weights(descriptors_.size(), 1);
    const auto& table = CCItemWeights();
    if (const auto it = table.find(TypeCategory); it != table.end()) {
        for (std::size_t i = 0; i < descriptors_.size(); ++i) {
            if (!descriptors_[i]) continue;
            for (const WeightParameter& entry : it->second) {
                if (entry.ID == descriptors_[i]->ID) weights[i] = entry.GetBias(gender) * (m - 1);
            }
        }
    }
    int total = 0;
    for (int w : weights) total += w;
    int r = total > 0 ? engine::Random::Range(0, total) : 0;
    // Walks the weights, taking each off the draw until one exceeds what is left. With weights 4
    // and 1, draws 0 to 3 pick the first descriptor; a draw of 4 leaves 0 after it and picks the
    // second.
    for (std::size_t i = 0; i < descriptors_.size(); ++i) {
        if (weights[i] > r) return descriptors_[i].get();
        r -= weights[i];
    }
    return nullptr;
}

} // namespace qv
