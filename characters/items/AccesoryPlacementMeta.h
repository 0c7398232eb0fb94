#pragma once
// An accessory's parent bone as item files carry it; the system reads it nowhere.
#include "engine/Component.h"

#include <string>

namespace qv {

class AccesoryPlacementMeta : public engine::Component {
public:
    std::string ParentBone;
};

} // namespace qv
