#pragma once
// A dialogue animation (talking, listening or reacting to a sound) on the body layers 0 and 1, with
// its facial clip. When the record names a target state, the body waits for the animator's exit
// transition and the target state's facial clip carries the spoken lip sync on.
#include "animation/actors/AnimationCommand.h"

namespace qv {

class DialogueCommand : public AnimationCommand {
public:
    int layers = 2;

    DialogueCommand(std::string actionID, std::string stance, FacialAnimationClipPtr clip, float offset);

    void CreateStateName() override;
    engine::Routine Execute(std::shared_ptr<ActorInfo> actor, const MetaInfoItem* meta) override;
    engine::Routine SetPreview(std::shared_ptr<ActorInfo> actor, const MetaInfoItem* meta) override;

private:
    engine::Routine HandOver(std::shared_ptr<ActorInfo> actor);
};

} // namespace qv
