#pragma once
// A preset animation of the creator: its JSON from the packed presets, listed like an item.
#include "characters/items/CCItem.h"

namespace qv {

class AnimationItem : public CCItem {
public:
    AnimationItem(std::string id, std::string category, std::string gender, qv::BundleType bundleType, engine::Json metadata);

    engine::Json animationMeta;

    // By id, as text.
    int CompareTo(const CCItem* other) const override;
    engine::Json GetJsonRepresentation() const override;
};

} // namespace qv
