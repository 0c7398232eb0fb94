/*
 * Implements the stage's animation interface, so that the stage can ask for clips and commands
 * without naming the concrete command classes. The class declares no fields: each result depends
 * on the arguments and on the actor's components at the time of the call. Clips are built first,
 * then extended or mirrored, then handed to a command maker.
 */
#pragma once
// The stage's road to the character animation: facial clips on the actors' face players, the
// idle, dialogue and interaction commands and the gaze commands. Installed by the program.
#include "staging/IActorAnimations.h"

namespace qv {

class ActorAnimations : public IActorAnimations {
public:
    // Null when neither the actor's record nor its object has a face player.
    FacialClipPtr ConstructFacialClip(ActorData& actor, const std::string& type, const std::string& actionID,
                                      const std::string& stance, InteractionAnimationType role) override;
    void AddChannels(const FacialClipPtr& clip, const std::vector<std::shared_ptr<IAnimationChannel>>& channels) override;
    void MirrorClip(const FacialClipPtr& clip, const engine::Vector3& axis) override;
    std::shared_ptr<IFacialAnimationClip> AsSpeechClip(const FacialClipPtr& clip) override;
    AnimationCommandPtr MakeIdleCommand(const std::string& actionID, const std::string& stance, const FacialClipPtr& clip,
                                        float offset, bool isScene) override;
    AnimationCommandPtr MakeDialogueCommand(const std::string& actionID, const std::string& stance,
                                            const FacialClipPtr& clip, float offset) override;
    AnimationCommandPtr MakeInteractionCommand(const std::string& actionID, const std::string& stance,
                                               const FacialClipPtr& clip, float offset, bool mirror,
                                               InteractionAnimationType role, engine::Object* performer,
                                               engine::Object* partner, int durationMS) override;
    // Null without an actor or for an unknown behaviour number. The actor, target and transforms
    // are raw pointers, and no ownership is taken here.
    LookatCommandPtr MakeLookatCommand(int behaviour, ActorData* actor, ActorData* target, const engine::Transform* camera,
                                       const engine::Transform* targetObject, int lookatLengthMS) override;

    static ActorAnimations& Shared();
};

} // namespace qv
