#include "animation/actors/LookatObject.h"

#include "engine/Transform.h"

namespace qv {

LookatObject::LookatObject(ActorData* actor, const engine::Transform* target, int lookatLengthMS)
    : LookatBase(lookatLengthMS) {
    if (actor == nullptr || target == nullptr) return;
    const engine::Vector3 point = target->Position();
    Calculate(*actor, engine::Vector3(point.x, 0.0f, point.z), point, multiplier);
}

} // namespace qv
