#pragma once
// One pixel of the atlas lookup texture: its column and row, and its colour.
#include "engine/Color.h"
#include "engine/Vector2.h"

namespace qv {

class ColorCoords {
public:
    engine::Vector2 coord;
    engine::Color color;
};

} // namespace qv
