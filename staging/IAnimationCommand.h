#pragma once
// What the animation manager needs of an animation command (idle, dialogue or interaction on one
// actor). The character animation subsystem provides the kinds.
#include "staging/ILookAtAnimation.h"

#include "engine/Routine.h"

#include <memory>
#include <string>

namespace qv {

class ActorInfo;
struct MetaInfoItem;

class IAnimationCommand {
public:
    virtual ~IAnimationCommand() = default;

    // The animator state name the command plays.
    virtual const std::string& State() const = 0;
    virtual bool DoTransition() const = 0;
    virtual void EnableTransition(bool toggle) = 0;
    // The command parser's preparation for this actor: cross-fade only when the camera did not
    // move, resume when the actor already plays State, transition time and target-state clip
    // from meta (which may be null).
    virtual void Prepare(ActorInfo& actor, const MetaInfoItem* meta, bool cameraMoved) = 0;
    // Turns the eyes of the command's facial clips towards the running gaze.
    virtual void SetLookatOnFacialAnimation(const LookatCommandPtr& lookat) = 0;
    // Routines run on the actor's face player; the command outlives them through the actor's
    // ActiveCommand.
    virtual engine::Routine Execute(std::shared_ptr<ActorInfo> actor, const MetaInfoItem* meta) = 0;
    virtual engine::Routine SetPreview(std::shared_ptr<ActorInfo> actor, const MetaInfoItem* meta) = 0;
};

using AnimationCommandPtr = std::shared_ptr<IAnimationCommand>;

} // namespace qv
