#include "staging/IActorAnimations.h"

#include "staging/ActorData.h"

namespace qv {
namespace {
IActorAnimations* current = nullptr;
} // namespace

AnimationCommandPtr IActorAnimations::MakeSceneIdle(ActorData& actor, const std::string& actionID, float offset) {
    // An actor without a face player still idles with its body.
    FacialClipPtr clip = ConstructFacialClip(actor, "idle", "neutral", actor.Stance, InteractionAnimationType::Null);
    return MakeIdleCommand(actionID, actor.Stance, clip, offset, true);
}

IActorAnimations* IActorAnimations::Current() { return current; }

void IActorAnimations::Provide(IActorAnimations* animations) { current = animations; }

} // namespace qv
