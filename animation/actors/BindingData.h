#pragma once
// One target of a binding: the face's bone or blend-shape name and its weights (one for a
// blend-shape target of a morph channel, three per-axis weights for a target of a rotation
// channel). Handles bound through it take the same array.
#include <string>
#include <vector>

namespace qv {

struct BindingData {
    std::string transformName;
    std::vector<float> weights;
};

} // namespace qv
