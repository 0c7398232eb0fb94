/*
 * Measures the object once, at construction, with multiplier already at its default of 1.
 */
#include "animation/actors/LookatObject.h"

namespace qv {

LookatObject::LookatObject(ActorData* actor, const engine::Transform* target, int lookatLengthMS)
    : LookatBase(lookatLengthMS) {
    CalculateTowards(actor, target, multiplier);
}

} // namespace qv
