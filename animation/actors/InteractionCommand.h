#pragma once
// One side of a two-actor interaction: the role's state on layer 0, every other layer emptied, and
// the actor's interaction driver (when it has one) set up with the partner for the duration.
#include "animation/InteractionAnimationType.h"
#include "animation/actors/AnimationCommand.h"
#include "animation/actors/InteractionsManager.h"
#include "engine/Object.h"
#include "engine/Ref.h"

namespace qv {

class InteractionCommand : public AnimationCommand {
public:
    bool Mirror = false;
    InteractionAnimationType InteractionType = InteractionAnimationType::Null;
    engine::Ref<engine::Object> other;
    engine::Ref<InteractionsManager> interactionManger;
    int durationMS = 0;

    InteractionCommand(std::string actionID, std::string stance, FacialAnimationClipPtr clip, float offset, bool mirror,
                       InteractionAnimationType interactionType, engine::Object* other,
                       InteractionsManager* interactionManager, int durationMS);

    void CreateStateName() override;
    engine::Routine Execute(std::shared_ptr<ActorInfo> actor, const MetaInfoItem* meta) override;
    engine::Routine SetPreview(std::shared_ptr<ActorInfo> actor, const MetaInfoItem* meta) override;

    // "Actor", "Target", "Reaction" or "Null".
    static const char* RoleName(InteractionAnimationType role);
};

} // namespace qv
