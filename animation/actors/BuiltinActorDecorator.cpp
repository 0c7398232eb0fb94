/*
 * Adds the gaze, face and additive players an actor still lacks and binds the face player to the
 * given mesh, so decorating an actor again adds no second one.
 */
#include "animation/actors/BuiltinActorDecorator.h"

#include "animation/actors/AdditiveAnimation.h"
#include "animation/actors/FacialAnimation.h"
#include "animation/actors/LookAtAnimation.h"

#include "content/AdditiveAnimationMeta.h"
#include "engine/Object.h"

namespace qv {

void BuiltinActorDecorator::Decorate(engine::Object& actor, engine::SkinnedMeshRenderer* faceMesh,
                                     const AdditiveAnimationMeta* additive) {
    if (!actor.GetComponent<LookAtAnimation>()) actor.AddComponent<LookAtAnimation>();
    FacialAnimation* face = actor.GetComponent<FacialAnimation>();
    if (!face) face = actor.AddComponent<FacialAnimation>();
    // Set on each call, also for a face player that was already there; an existing additive player
    // is not initialized again.
    face->SetTargetMesh(faceMesh, QCDCharacterType::Quorvane);
    if (additive && !actor.GetComponent<AdditiveAnimation>()) {
        actor.AddComponent<AdditiveAnimation>()->Initialize(additive->AnimationType);
    }
}

} // namespace qv
