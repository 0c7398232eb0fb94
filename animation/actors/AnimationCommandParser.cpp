/*
 * Prepares a command before it runs, from the actor's present state, the animation's meta entry
 * and whether the camera moved. Each step writes its own part of the command. Without a meta entry
 * the transition time and target state keep their earlier values.
 */
#include "animation/actors/AnimationCommandParser.h"

#include "animation/AnimationUtilities.h"
#include "animation/MetaInfoItem.h"
#include "animation/actors/ActorParts.h"
#include "animation/actors/AnimationCommand.h"

namespace qv {

void AnimationCommandParser::ParseCommand(ActorInfo& actor, AnimationCommand& command, const MetaInfoItem* meta,
                                          bool cameraMoved) {
    SetTransition(command, cameraMoved);
    SetResumeOnCommand(actor, command);
    SetTransitionTimeOnCommand(actor, command, meta);
    SetTargetStateClip(actor, command, meta);
}

void AnimationCommandParser::SetTransition(AnimationCommand& command, bool cameraMoved) {
    command.EnableTransition(!cameraMoved);
}

void AnimationCommandParser::SetResumeOnCommand(const ActorInfo& actor, AnimationCommand& command) {
    // The flag is only ever raised here; a command already set to resume stays so.
    if (actor.AnimState == command.State()) command.SetResume(true);
}

void AnimationCommandParser::SetTransitionTimeOnCommand(const ActorInfo& /*actor*/, AnimationCommand& command,
                                                        const MetaInfoItem* meta) {
    if (meta == nullptr) return;
    // The cast keeps fractions of a second: 15 blend frames at a rate of 30 would give 0.5.
    command.SetTransitionTime(static_cast<float>(meta->BlendInFrames) / AnimationUtilities::FramesPerSecond);
}

void AnimationCommandParser::SetTargetStateClip(const ActorInfo& actor, AnimationCommand& command,
                                                const MetaInfoItem* meta) {
    if (meta == nullptr || meta->TargetState.empty()) return;
    FacialAnimation* face = actor_parts::FaceOf(actor);
    if (face == nullptr) return;
    FacialAnimationClipPtr clip =
        face->ConstructFacialAnimationClip("dialogue", meta->TargetState, meta->Stance, InteractionAnimationType::Null);
    // Without a clip the command keeps no valid target.
    if (clip != nullptr) command.SetTargetState(meta->TargetState, std::move(clip));
}

} // namespace qv
