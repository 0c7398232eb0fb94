#pragma once
// Names the camera behaviour a scene asks for (a CameraBehaviourTypes value).
#include "engine/Component.h"

#include <string>

namespace qv {

enum class CameraBehaviourTypes : int { Default = 0, FrontFacing = 1, FrontLocked = 2 };

class CameraBehaviour : public engine::Component {
public:
    std::string Name;
    void Initialize(std::string behaviourName) { Name = std::move(behaviourName); }
};

} // namespace qv
