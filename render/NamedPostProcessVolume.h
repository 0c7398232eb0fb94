#pragma once
// One entry of the volume directory: a name and the template of its volume (a profile as the
// volume loads it: weight, priority and effects).
#include "engine/Json.h"

#include <string>

namespace qv {

struct NamedPostProcessVolume {
    std::string Name;
    engine::Json Volume;
};

} // namespace qv
