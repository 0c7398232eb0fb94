/*
 * Makes a listable entry from an id and a preset's JSON. The CCItem base is default-constructed,
 * so it holds no metadata, descriptors or node tree, and sorting and listing rely on the id and
 * that JSON instead.
 */
#include "characters/items/AnimationItem.h"

namespace qv {

AnimationItem::AnimationItem(std::string id, std::string category, std::string gender, qv::BundleType bundleType,
                             engine::Json metadata)
    : animationMeta(std::move(metadata)) {
    ID = std::move(id);
    TypeCategory = std::move(category);
    Gender = std::move(gender);
    BundleType = bundleType;
}

int AnimationItem::CompareTo(const CCItem* other) const {
    if (!other) return 1;
    const int c = ID.compare(other->ID);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

engine::Json AnimationItem::GetJsonRepresentation() const {
    engine::Json json = engine::Json::object();
    json["id"] = ID;
    // A preset without a name lists null here, so the key is present either way.
    json["name"] = animationMeta.is_object() && animationMeta.contains("name") ? animationMeta["name"] : engine::Json();
    json["icons"] = "";
    json["global"] = true;
    json["variations"] = engine::Json::array();
    json["checksum"] = 0;
    return json;
}

} // namespace qv
