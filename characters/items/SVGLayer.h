#pragma once
// One layer of an item's or a variation's icon: its name and its SVG text, compressed in item
// files.
#include <cstdint>
#include <string>
#include <vector>

namespace qv {

struct SVGLayer {
    std::string LayerName;
    std::vector<std::uint8_t> SVG_data;
};

} // namespace qv
