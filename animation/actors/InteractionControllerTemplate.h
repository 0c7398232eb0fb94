#pragma once
// A controller template of the rig data: which controller class to make, the name of its object and
// the settings it reads (curves, offsets, bone names, its bend, slide and arm parts). Instantiate
// makes a live controller with its rig under a parent, at the parent's world placement.
#include "engine/Json.h"

#include <string>

namespace engine {
class Transform;
} // namespace engine

namespace qv {

class BaseInteractionController;

class InteractionControllerTemplate {
public:
    std::string objectName;
    std::string controllerClass;
    engine::Json settings = engine::Json::object();

    static bool IsKnownClass(const std::string& controllerClass);
    // Null for an unknown class.
    BaseInteractionController* Instantiate(engine::Transform& parent) const;
};

} // namespace qv
