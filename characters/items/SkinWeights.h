#pragma once
// One bone-weight entry per vertex of an item's mesh.
#include "contentfile/SerializedTypes.h"

#include <vector>

namespace qv {

struct SkinWeights {
    std::vector<WeightTable> Weights;
};

} // namespace qv
