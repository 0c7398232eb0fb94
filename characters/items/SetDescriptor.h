#pragma once
// An item set: the categories it spans.
#include "characters/items/DescriptorBase.h"

#include <string>
#include <vector>

namespace qv {

class SetDescriptor : public DescriptorBase {
public:
    std::vector<std::string> Categories;
};

} // namespace qv
