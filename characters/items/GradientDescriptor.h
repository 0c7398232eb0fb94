#pragma once
// A colour variation: a gradient baked into a texture when a part wears it.
#include "characters/items/DescriptorBase.h"
#include "engine/Gradient.h"

namespace qv {

class GradientDescriptor : public DescriptorBase {
public:
    engine::Gradient Item;
};

} // namespace qv
