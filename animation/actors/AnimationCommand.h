#pragma once
// One request to make one actor perform one animation: the animator state it plays (named from
// its kind, stance and action id), the facial clip played with it and, for dialogue, the state and
// clip it hands over to. The kinds run as routines on the actor's facial animation component; the
// command keeps itself alive while one of them runs.
#include "animation/AnimationType.h"
#include "animation/actors/FacialAnimationClip.h"
#include "staging/IAnimationCommand.h"

#include <memory>
#include <string>

namespace engine {
class Animator;
}

namespace qv {

class AnimationCommand : public IAnimationCommand, public std::enable_shared_from_this<AnimationCommand> {
public:
    // The animator state that leaves a layer without motion.
    static constexpr const char* NoneState = "EmptyState";
    // Seconds; the state length assumed without an actor.
    static constexpr float DefaultClipLength = 4.0f;
    // The facial clips blend in over this long.
    static constexpr int FacialTransitionMS = 500;

    AnimationCommand(std::string actionID, std::string stance, FacialAnimationClipPtr clip, float offset);

    const std::string& ActionID() const { return actionID; }
    void SetActionID(std::string value) { actionID = std::move(value); }
    const std::string& Stance() const { return stance; }
    void SetStance(std::string value) { stance = std::move(value); }
    const std::string& State() const override { return state; }
    void SetState(std::string value) { state = std::move(value); }
    float TransitionTime() const { return transitionTime; }
    AnimationType Type() const { return type; }
    bool ResumeAnimation() const { return resumeAnimation; }
    float Offset() const { return offset; }
    void SetOffset(float value) { offset = value; }
    bool DoTransition() const override { return doTransition; }

    void SetResume(bool toggle) { resumeAnimation = toggle; }
    void EnableTransition(bool toggle) override { doTransition = toggle; }
    void SetTransitionTime(float seconds) { transitionTime = seconds; }
    void SetTargetState(std::string stateName, FacialAnimationClipPtr clip);

    const FacialAnimationClipPtr& FacialClip() const { return facialClip; }
    const FacialAnimationClipPtr& TargetStateClip() const { return targetStateClip; }
    bool IsValidTargetState() const { return isValidTargetState; }
    const std::string& TargetStateName() const { return targetStateName; }

    // TransitionTime as a fraction of the length of the state playing on layer 0 now.
    float CalculateStateTransition(const ActorInfo* actor) const;

    // The command parser's preparation (AnimationCommandParser::ParseCommand).
    void Prepare(ActorInfo& actor, const MetaInfoItem* meta, bool cameraMoved) override;
    // The eyeball channels of both clips turned by a quarter of the gaze's horizontal angle.
    void SetLookatOnFacialAnimation(const LookatCommandPtr& lookat) override;

    // Wait one frame and end.
    engine::Routine Execute(std::shared_ptr<ActorInfo> actor, const MetaInfoItem* meta) override;
    engine::Routine SetPreview(std::shared_ptr<ActorInfo> actor, const MetaInfoItem* meta) override;
    virtual void CreateStateName() {}

protected:
    // Where the facial clip starts: the command's offset into the animation, in ms.
    int PlayTimeMS(const MetaInfoItem* meta) const;
    // Waits until layer 0 of the actor's animator plays State; ends at once without an animator
    // and gives up (logged) after a few seconds.
    static engine::Routine WaitForState(std::shared_ptr<ActorInfo> actor, std::string state);
    // The additive and lower-body walking layers every body command turns on as it starts.
    static void StartBodyLayers(ActorInfo& actor, engine::Animator* animator);
    // State at Offset on layers 0 to layers - 1: cross-faded over TransitionTime, or played at once
    // with the animator enabled.
    void PlayStateOnLayers(engine::Animator& animator, int layers, bool crossFade) const;
    // A body preview up to its wait: the animator enabled, the body layers, the facial pose at the
    // command's offset and State played at Offset on layers 0 to layers - 1.
    void StartBodyPreview(ActorInfo& actor, engine::Animator& animator, const MetaInfoItem* meta, int layers) const;
    // A preview's last steps: one more frame unless layer 0 is already at normalisedTime, then the
    // animator is disabled so the pose holds.
    static engine::Routine FreezePose(std::shared_ptr<ActorInfo> actor, std::string state, float normalisedTime,
                                      bool waitOnce);

    std::string actionID;
    std::string stance;
    std::string state;
    float transitionTime = 0.0f;
    AnimationType type = AnimationType::NoAnimation;
    bool resumeAnimation = false;
    float offset = 0.0f;
    bool doTransition = false;
    FacialAnimationClipPtr facialClip;
    FacialAnimationClipPtr targetStateClip;
    bool isValidTargetState = false;
    std::string targetStateName;
};

} // namespace qv
