#pragma once
// A gaze at an object of the scene: turned towards it at floor height, raised towards the object.
#include "animation/actors/LookatBase.h"

namespace qv {

class LookatObject : public LookatBase {
public:
    float multiplier = 1.0f;
    // Zero weights and not valid without an actor or an object.
    LookatObject(ActorData* actor, const engine::Transform* target, int lookatLengthMS);
};

} // namespace qv
