/*
 * Makes the gaze command for a scene behaviour and measures its weights. GetLookatCommand picks
 * the derived class, whose constructor calls Calculate, directly or through CalculateTowards.
 * Calculate alone sets IsValid, so a command that stopped before it keeps zero weights.
 */
#include "animation/actors/LookatBase.h"

#include "animation/actors/LookatCamera.h"
#include "animation/actors/LookatCharacter.h"
#include "animation/actors/LookatObject.h"

#include "engine/Object.h"
#include "engine/Transform.h"
#include "host/helpers/MathHelp.h"
#include "staging/ActorData.h"

#include <utility>

namespace qv {

std::shared_ptr<LookatBase> LookatBase::GetLookatCommand(LookatBehaviourTypes behaviour, const SceneInstruction* scene,
                                                         ActorData* actor, ActorData* target,
                                                         const engine::Transform* camera,
                                                         const engine::Transform* targetObject, int lookatLengthMS) {
    // A missing target, camera or object is not refused here: the caller then gets a command whose
    // IsValid is false, so a non-null result still needs that check. The scene is tested for
    // presence and not otherwise read.
    if (scene == nullptr || actor == nullptr) return nullptr;
    switch (behaviour) {
    case LookatBehaviourTypes::LookatObject: return std::make_shared<LookatObject>(actor, targetObject, lookatLengthMS);
    case LookatBehaviourTypes::LookatCamera: return std::make_shared<LookatCamera>(actor, camera, lookatLengthMS);
    case LookatBehaviourTypes::Default: return std::make_shared<LookatCharacter>(actor, target, lookatLengthMS);
    }
    return nullptr;
}

void LookatBase::Calculate(ActorData& actor, const engine::Vector3& horizontalPoint, const engine::Vector3& verticalPoint,
                           float multiplier) {
    const engine::Transform* actorTransform = actor.ActorObject != nullptr ? &actor.ActorObject->GetTransform() : nullptr;
    // The pair bounds the angle to a quarter turn on either side.
    LookatHorizontalWeight =
        MathHelp::CalculateActorPolarAngle(actorTransform, horizontalPoint, true, std::make_pair(-90.0f, 90.0f)) * multiplier;
    LookatVerticalWeight = MathHelp::FindVerticalDirection(actor.GetAveragedEyePosition(), verticalPoint) * multiplier;
    IsValid = true;
}

void LookatBase::CalculateTowards(ActorData* actor, const engine::Transform* target, float multiplier) {
    if (actor == nullptr || target == nullptr) return;
    const engine::Vector3 point = target->Position();
    // A target at (2, 1.5, 3) gives the horizontal point (2, 0, 3), so its height affects the
    // vertical weight alone.
    Calculate(*actor, engine::Vector3(point.x, 0.0f, point.z), point, multiplier);
}

} // namespace qv
