/*
 * Measures the camera once, at construction, so changing multiplier afterwards leaves the weights
 * as they are.
 */
#include "animation/actors/LookatCamera.h"

namespace qv {

LookatCamera::LookatCamera(ActorData* actor, const engine::Transform* camera, int lookatLengthMS)
    : LookatBase(lookatLengthMS) {
    CalculateTowards(actor, camera, multiplier);
}

} // namespace qv
