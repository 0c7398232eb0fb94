#pragma once
// The metadata component on the root object of every ordinary creator item file.
#include "characters/items/CharacterItemData.h"
#include "characters/items/SerializedNamedDictionary.h"
#include "characters/items/SkinWeights.h"
#include "engine/Component.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qv {

class CharacterItemMeta : public engine::Component {
public:
    std::string ID;
    std::shared_ptr<SVGfile> SVG;
    bool IsOnlyVariation = false;
    bool IsEmptyItem = false;
    std::int32_t SortIndex = 0;
    SerializedVariationDictionary Variations;
    std::vector<std::string> Sets;
    bool Global = false;
    bool VisibleOutsideSet = false;
    SkinWeights Weights;
    std::vector<std::string> BoundBones;

    CharacterItemData GetData() const {
        return CharacterItemData{ID, SVG, IsOnlyVariation, IsEmptyItem, SortIndex, Sets, Global, VisibleOutsideSet};
    }
};

} // namespace qv
