#pragma once
// Carried by location objects of scene content files. Nothing reads it: the scene's metadata JSON
// holds the same facts.
#include "engine/Component.h"
#include "engine/Vector2.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

class LocationType : public engine::Component {
public:
    std::string UIname = "Default";
    std::string displayName = "at default location";
    std::string locationType = "StandingNormal";
    std::vector<std::string> adjacents;
    std::int32_t typeIndex = 0;
    std::int32_t type = 0;
    engine::Vector2 extraBias;
    std::string extraAnimationID;
    std::string extraID;
    bool walkingLocation = false;
};

} // namespace qv
