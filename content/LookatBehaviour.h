#pragma once
// Names the look-at behaviour a scene asks for (a LookatBehaviourTypes value).
#include "engine/Component.h"

#include <string>

namespace qv {

enum class LookatBehaviourTypes : int { Default = 0, LookatCamera = 1, LookatObject = 2 };

class LookatBehaviour : public engine::Component {
public:
    std::string Name;
    void Initialize(std::string behaviourName) { Name = std::move(behaviourName); }
};

} // namespace qv
