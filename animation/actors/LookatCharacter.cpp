/*
 * Measures a gaze at another actor once, in the constructor, without a multiplier of its own.
 */
#include "animation/actors/LookatCharacter.h"

#include "engine/Object.h"
#include "engine/Transform.h"
#include "staging/ActorData.h"

namespace qv {

LookatCharacter::LookatCharacter(ActorData* actor, ActorData* target, int lookatLengthMS) : LookatBase(lookatLengthMS) {
    if (actor == nullptr || target == nullptr) return;
    // The scene object's position wins; the stored one serves a target without an ActorObject.
    const engine::Vector3 position =
        target->ActorObject != nullptr ? target->ActorObject->GetTransform().Position() : target->Position;
    Calculate(*actor, position, target->GetAveragedEyePosition(), 1.0f);
}

} // namespace qv
