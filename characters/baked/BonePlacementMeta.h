#pragma once
// One head bone placement of a baked head: the bones it moves and where.
#include "engine/Component.h"
#include "engine/Vector4.h"

#include <string>
#include <vector>

namespace qv {

class BonePlacementMeta : public engine::Component {
public:
    std::vector<std::string> Bones;
    engine::Vector4 LocalPosition;
};

} // namespace qv
