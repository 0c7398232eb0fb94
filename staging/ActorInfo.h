#pragma once
// One registered actor's animation state on stage: its animator and animation components, the
// state of the active command, its walking flag and offset and the last clock time its animation
// was stamped with. Animator layers: 0 and 1 the command's body animation (for a walking actor
// the walk cycle on 0 and the command's upper-body state on 1), 3 and 4 the gaze, 5 and 6 the
// additive animation, 7 the lower-body walk cycle.
#include "staging/IAnimationCommand.h"

#include "engine/Ref.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace engine {
class Animator;
class Object;
} // namespace engine

namespace qv {

class IAdditiveAnimation;
class IFacialAnimation;
class ILookAtAnimation;

class ActorInfo {
public:
    static constexpr const char* WALKING_STATE = "walking";
    static constexpr const char* NO_STATE = "NoState";
    static constexpr int WALK_BODY_LAYER = 0;
    static constexpr int UPPER_BODY_LAYER = 1;
    static constexpr int WALK_LEGS_LAYER = 7;
    // A fraction of the state's length, not seconds.
    static constexpr float WALK_CROSSFADE = 0.5f;

    // Finds the face, gaze and additive components on the actor's object; the animator gets no
    // root motion and always animates.
    ActorInfo(engine::Object* actor, engine::Animator* animator, std::string actorID, bool isWalking,
              float walkingOffset);

    // Held weakly: the actor's object may be destroyed while it is registered, and then reads as
    // null here.
    engine::Ref<engine::Object> Actor;
    engine::Ref<engine::Animator> Anim;
    std::string AnimState;
    std::string ActorID;
    std::string Stance;
    bool IsInTransition = false;
    bool IsWalking = false;
    AnimationCommandPtr ActiveCommand;
    engine::Ref<IFacialAnimation> FacialAnimationComponent;
    engine::Ref<ILookAtAnimation> LookatComponent;
    engine::Ref<IAdditiveAnimation> AdditiveAnimationComponent;

    // Normalised start time of the walk cycle: half the offset given at registration.
    float WalkingOffset() const { return walkingOffset; }
    std::int32_t PreviousTimeMS() const { return previousTimeMS; }

    // Animator on; stamped with the playback clock's time.
    void PrepareActor();
    void TriggerAdditiveAnimations(engine::Animator* animator);
    // Walking actors only: legs on layer 7 in the walk cycle.
    void TriggerWalkingLowerBody(engine::Animator* animator);
    // Walking actors only: the walk cycle on layer 0 and targetState (when not empty) on layer 1.
    void TriggerWalkingUpperBody(engine::Animator* animator, std::string_view targetState, bool crossFade);
    void StoreState(std::string state) { AnimState = std::move(state); }
    void StoreStance(std::string stance) { Stance = std::move(stance); }
    void SetTransitionState(bool flag) { IsInTransition = flag; }
    void SetRenderTime(std::int32_t timeMS) { previousTimeMS = timeMS; }
    void SetActiveCommand(AnimationCommandPtr command) { ActiveCommand = std::move(command); }

private:
    float walkingOffset = 0.0f;
    std::int32_t previousTimeMS = 0;
};

} // namespace qv
