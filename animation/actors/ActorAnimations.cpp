/*
 * Builds facial clips and animation commands for the stage and returns them through shared
 * pointers. A clip is normally constructed from the actor's face player, given extra channels or
 * mirrored, and then passed to one of the command makers. A missing face yields a null clip, which
 * the channel and mirror steps accept as nothing to do. The commands are only created here;
 * running them is up to the caller.
 */
#include "animation/actors/ActorAnimations.h"

#include "animation/actors/DialogueCommand.h"
#include "animation/actors/FacialAnimation.h"
#include "animation/actors/IdleCommand.h"
#include "animation/actors/InteractionCommand.h"
#include "animation/actors/LookatCamera.h"
#include "animation/actors/LookatCharacter.h"
#include "animation/actors/LookatObject.h"

#include "engine/Object.h"
#include "staging/ActorData.h"

namespace qv {

// An upcast of the same clip, not a copy: later changes to the clip show through both pointers.
std::shared_ptr<IFacialAnimationClip> ActorAnimations::AsSpeechClip(const FacialClipPtr& clip) { return clip; }

FacialClipPtr ActorAnimations::ConstructFacialClip(ActorData& actor, const std::string& type, const std::string& actionID,
                                                   const std::string& stance, InteractionAnimationType role) {
    // The face recorded for the actor comes first. If it is unset or of another type, the
    // component on the actor's object is used instead; that result is not stored, so the lookup
    // repeats on the next call.
    auto* face = dynamic_cast<FacialAnimation*>(actor.FacialAnim.Get());
    if (!face && actor.ActorObject) face = actor.ActorObject->GetComponent<FacialAnimation>();
    if (!face) return nullptr;
    return face->ConstructFacialAnimationClip(type, actionID, stance, role);
}

void ActorAnimations::AddChannels(const FacialClipPtr& clip, const std::vector<std::shared_ptr<IAnimationChannel>>& channels) {
    if (!clip) return;
    for (const auto& channel : channels) {
        // Null entries are skipped, so a list with gaps still adds the rest.
        if (channel) clip->AddAnimationChannel(channel);
    }
}

void ActorAnimations::MirrorClip(const FacialClipPtr& clip, const engine::Vector3& axis) {
    if (clip) clip->MirrorAllChannels(axis);
}

AnimationCommandPtr ActorAnimations::MakeIdleCommand(const std::string& actionID, const std::string& stance,
                                                     const FacialClipPtr& clip, float offset, bool isScene) {
    return std::make_shared<IdleCommand>(actionID, stance, clip, offset, isScene);
}

AnimationCommandPtr ActorAnimations::MakeDialogueCommand(const std::string& actionID, const std::string& stance,
                                                         const FacialClipPtr& clip, float offset) {
    return std::make_shared<DialogueCommand>(actionID, stance, clip, offset);
}

AnimationCommandPtr ActorAnimations::MakeInteractionCommand(const std::string& actionID, const std::string& stance,
                                                            const FacialClipPtr& clip, float offset, bool mirror,
                                                            InteractionAnimationType role, engine::Object* performer,
                                                            engine::Object* partner, int durationMS) {
    // The command receives the performer's interaction driver, not the performer itself. Without a
    // performer the driver is null, while the partner is passed on unchanged.
    InteractionsManager* driver = performer ? performer->GetComponent<InteractionsManager>() : nullptr;
    return std::make_shared<InteractionCommand>(actionID, stance, clip, offset, mirror, role, partner, driver, durationMS);
}

// Each behaviour uses just one of the three possible targets: the object's transform, the camera
// or the other actor. The arguments for the other two are ignored.
LookatCommandPtr ActorAnimations::MakeLookatCommand(int behaviour, ActorData* actor, ActorData* target,
                                                    const engine::Transform* camera, const engine::Transform* targetObject,
                                                    int lookatLengthMS) {
    if (actor == nullptr) return nullptr;
    switch (static_cast<LookatBehaviourTypes>(behaviour)) {
    case LookatBehaviourTypes::LookatObject: return std::make_shared<LookatObject>(actor, targetObject, lookatLengthMS);
    case LookatBehaviourTypes::LookatCamera: return std::make_shared<LookatCamera>(actor, camera, lookatLengthMS);
    case LookatBehaviourTypes::Default: return std::make_shared<LookatCharacter>(actor, target, lookatLengthMS);
    }
    // Reached when the number matches none of the three behaviours; the caller then gets no
    // command, as it does without an actor.
    return nullptr;
}

ActorAnimations& ActorAnimations::Shared() {
    // Built on the first call and kept until the program ends, so every caller shares one
    // instance.
    static ActorAnimations animations;
    return animations;
}

} // namespace qv
