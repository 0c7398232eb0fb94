#pragma once
// An idle animation (scene, music and idle poses) on the body layers 0 and 1, with its facial
// clip. One played by a scene never cross-fades.
#include "animation/actors/AnimationCommand.h"

namespace qv {

class IdleCommand : public AnimationCommand {
public:
    int layers = 2;
    bool isScene = false;

    IdleCommand(std::string actionID, std::string stance, FacialAnimationClipPtr clip, float offset, bool isScene);

    void CreateStateName() override;
    engine::Routine Execute(std::shared_ptr<ActorInfo> actor, const MetaInfoItem* meta) override;
    engine::Routine SetPreview(std::shared_ptr<ActorInfo> actor, const MetaInfoItem* meta) override;
};

} // namespace qv
