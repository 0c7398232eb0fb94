#pragma once
// A variation an item file offers: its icon, id, the type the page shows and five colours the
// files carry for the tools that made them.
#include "characters/items/SVGfile.h"
#include "engine/Color.h"

#include <memory>
#include <string>

namespace qv {

class DescriptorBase {
public:
    virtual ~DescriptorBase() = default;

    std::shared_ptr<SVGfile> SVG;
    std::string ID;
    std::string Type;
    std::string Category;
    engine::Color Color1, Color2, Color3, Color4, Color5;
};

} // namespace qv
