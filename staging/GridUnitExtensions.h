#pragma once
// The 3 x 3 box of a cell's neighbours, by their offset from the cell.
#include "contentfile/SerializedTypes.h"

#include <array>

namespace qv {

class GridUnitExtensions {
public:
    // box[dx + 1][1 - dz] holds the neighbour at offset (dx, dz); the centre stays empty. Disabled
    // neighbours are left out unless ignoreDisabled; of two neighbours in one place the later one
    // in stored order wins.
    using Box = std::array<std::array<GridUnit*, 3>, 3>;
    static Box IndexAdjacents(const GridUnit& gridUnit, bool ignoreDisabled);
};

} // namespace qv
