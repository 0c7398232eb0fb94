/*
 * Builds the idle command for one actor, asking the actor's face player for a clip first and
 * passing on whatever came back, possibly null.
 */
#include "animation/actors/SceneIdleCommandFactory.h"

#include "animation/actors/FacialAnimation.h"
#include "animation/actors/IdleCommand.h"

#include "engine/Object.h"

namespace qv {

AnimationCommandPtr SceneIdleCommandFactory::CreateSceneIdle(engine::Object& actorObject, const std::string& action,
                                                             const std::string& stance, float offset) {
    FacialAnimationClipPtr clip;
    if (auto* face = actorObject.GetComponent<FacialAnimation>()) {
        clip = face->ConstructFacialAnimationClip("idle", "neutral", stance, InteractionAnimationType::Null);
    }
    return std::make_shared<IdleCommand>(action, stance, std::move(clip), offset, true);
}

// The one factory is constructed on the first call and handed out by reference afterwards.
SceneIdleCommandFactory& SceneIdleCommandFactory::Shared() {
    static SceneIdleCommandFactory factory;
    return factory;
}

} // namespace qv
