#pragma once
// Prepares an animation command for one actor from the actor's state and the animation's
// metadata record.
namespace qv {

class ActorInfo;
class AnimationCommand;
struct MetaInfoItem;

class AnimationCommandParser {
public:
    // SetTransition, SetResumeOnCommand, SetTransitionTimeOnCommand, SetTargetStateClip, in order.
    static void ParseCommand(ActorInfo& actor, AnimationCommand& command, const MetaInfoItem* meta, bool cameraMoved);
    // Cross-fade only when the camera did not cut.
    static void SetTransition(AnimationCommand& command, bool cameraMoved);
    // Resume when the actor already plays the command's state; never cleared here.
    static void SetResumeOnCommand(const ActorInfo& actor, AnimationCommand& command);
    static void SetTransitionTimeOnCommand(const ActorInfo& actor, AnimationCommand& command, const MetaInfoItem* meta);
    // The dialogue clip of the record's target state; no target state when it cannot be built.
    static void SetTargetStateClip(const ActorInfo& actor, AnimationCommand& command, const MetaInfoItem* meta);
};

} // namespace qv
