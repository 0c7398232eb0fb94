#include "characters/items/CCItem.h"

#include <stdexcept>

namespace qv {

CCItem::CCItem(std::string id, std::string category, std::string gender, qv::BundleType bundleType, FileHandlePtr file,
               const BundleVersion* version, std::uint32_t checksum, ContentLocation location)
    : ContentBase(std::move(file), version, checksum, location), TypeCategory(std::move(category)),
      Gender(std::move(gender)), BundleType(bundleType) {
    ID = std::move(id);
}

void CCItem::SetDependencies(CharacterItemData metaData, Descriptors descriptors) {
    metaData_ = std::move(metaData);
    descriptors_ = std::move(descriptors);
}

ResourceType CCItem::GetContentType() const {
    throw std::logic_error("creator items have no content type");
}

void CCItem::Load(NodePtr root) {
    rootNode_ = std::move(root);
    IsCached = true;
    IncrementReferenceCount();
}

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

int CCItem::CompareTo(const CCItem* other) const {
    if (!other) return 1;
    const std::int32_t mine = metaData_ ? metaData_->SortIndex : 0;
    const std::int32_t theirs = other->metaData_ ? other->metaData_->SortIndex : 0;
    return mine < theirs ? -1 : (mine > theirs ? 1 : 0);
}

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

} // namespace qv
