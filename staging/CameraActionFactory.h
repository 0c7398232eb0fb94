#pragma once
// Makes the camera action of a manuscript entry from its "parameters"."camera" object.
#include "manuscript/CameraActionBase.h"

#include "engine/Json.h"

#include <memory>
#include <string>

namespace qv {

class CameraActionFactory {
public:
    // entry is the document entry ({"type", "parameters"}); for the types that keep no location
    // its "parameters"."camera" is cut down to its "type". No camera: a skip action for a scene,
    // else a default one. A type id outside the table gets a default action, like no type, so
    // that every index has an action.
    static std::unique_ptr<CameraActionBase> CreateCameraAction(const std::string& instructionType, engine::Json& entry);
};

} // namespace qv
