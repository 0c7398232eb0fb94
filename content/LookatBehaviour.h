#pragma once
// Names the look-at behaviour a scene asks for (a LookatBehaviourTypes value).
#include "content/LookatBehaviourTypes.h"
#include "engine/Component.h"

#include <string>

namespace qv {

class LookatBehaviour : public engine::Component {
public:
    std::string Name;
    void Initialize(std::string behaviourName) { Name = std::move(behaviourName); }
};

} // namespace qv
