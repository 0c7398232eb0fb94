/*
 * Sorts a cell's linked neighbours into a 3 x 3 box by the sign of their cell-number differences.
 */
#include "staging/GridUnitExtensions.h"

#include <algorithm>
#include <cstdint>

namespace qv {

GridUnitExtensions::Box GridUnitExtensions::IndexAdjacents(const GridUnit& gridUnit, bool ignoreDisabled) {
    Box box{};
    if (!gridUnit.adjacentTiles) return box;
    for (GridUnit* tile : *gridUnit.adjacentTiles) {
        if (!tile || (!ignoreDisabled && tile->enabled == 0)) continue;
        // 64-bit differences: cell numbers from a file may lie anywhere in 32 bits.
        const auto dx = std::clamp<std::int64_t>(std::int64_t{tile->X} - gridUnit.X, -1, 1);
        const auto dz = std::clamp<std::int64_t>(std::int64_t{tile->Y} - gridUnit.Y, -1, 1);
        if (dx == 0 && dz == 0) continue;
        // From cell (4, 4), a tile at (5, 3) gives dx 1 and dz -1 and lands in box[2][2]; clamping
        // puts one at (9, 4) in box[2][1].
        box[static_cast<std::size_t>(dx + 1)][static_cast<std::size_t>(1 - dz)] = tile;
    }
    return box;
}

} // namespace qv
