#pragma once
// An item's or a variation's icon: one layer per icon part.
#include "characters/items/SVGLayer.h"

#include <string>
#include <vector>

namespace qv {

class SVGfile {
public:
    std::string Name;
    std::vector<SVGLayer> Layers;
};

} // namespace qv
