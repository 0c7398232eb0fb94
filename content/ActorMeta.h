#pragma once
// The meta component on the main object of an actor content file.
#include "engine/Component.h"

#include <string>

namespace qv {

class ActorMeta : public engine::Component {
public:
    std::string Data; // the actor's metadata JSON
};

} // namespace qv
