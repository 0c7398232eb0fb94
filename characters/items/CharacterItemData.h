#pragma once
// What the creator catalogue keeps of an item file's metadata once the file's objects are gone.
#include "characters/items/SVGfile.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qv {

struct CharacterItemData {
    std::string ID;
    std::shared_ptr<SVGfile> SVG;  // shared with the component it came from
    bool IsOnlyVariation = false;
    bool IsEmptyItem = false;
    std::int32_t SortIndex = 0;
    std::vector<std::string> Sets;
    bool Global = false;
    bool VisibleOutsideSet = false;
};

} // namespace qv
