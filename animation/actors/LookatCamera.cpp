#include "animation/actors/LookatCamera.h"

#include "engine/Transform.h"

namespace qv {

LookatCamera::LookatCamera(ActorData* actor, const engine::Transform* camera, int lookatLengthMS)
    : LookatBase(lookatLengthMS) {
    if (actor == nullptr || camera == nullptr) return;
    const engine::Vector3 point = camera->Position();
    Calculate(*actor, engine::Vector3(point.x, 0.0f, point.z), point, multiplier);
}

} // namespace qv
