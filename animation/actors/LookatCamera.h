#pragma once
// A gaze at the camera: turned towards it at floor height, raised towards the camera itself.
#include "animation/actors/LookatBase.h"

namespace qv {

class LookatCamera : public LookatBase {
public:
    float multiplier = 1.0f;
    // Zero weights and not valid without an actor or a camera.
    LookatCamera(ActorData* actor, const engine::Transform* camera, int lookatLengthMS);
};

} // namespace qv
