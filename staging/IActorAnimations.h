#pragma once
// The character animation that the instructions play on the actors: facial clips from the facial
// animation database, the idle, dialogue and interaction commands, and gaze commands. The
// character animation subsystem provides the implementation at start-up.
#include "staging/IAnimationCommand.h"
#include "staging/ILookAtAnimation.h"

#include "animation/IAnimationChannel.h"
#include "animation/InteractionAnimationType.h"

#include "engine/Vector3.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {
class Object;
class Transform;
} // namespace engine

namespace qv {

class ActorData;
class FacialAnimationClip;
class IFacialAnimationClip;
using FacialClipPtr = std::shared_ptr<FacialAnimationClip>;

class IActorAnimations {
public:
    virtual ~IActorAnimations() = default;

    // The database's clip for (kind, action, stance, role), made on the actor's face player; none
    // without a face player or a record.
    virtual FacialClipPtr ConstructFacialClip(ActorData& actor, const std::string& type, const std::string& actionID,
                                              const std::string& stance, InteractionAnimationType role) = 0;
    // A channel of the same name in the clip is replaced.
    virtual void AddChannels(const FacialClipPtr& clip, const std::vector<std::shared_ptr<IAnimationChannel>>& channels) = 0;
    virtual void MirrorClip(const FacialClipPtr& clip, const engine::Vector3& axis) = 0;
    // The clip as the speech subsystem drives it (the live lips of a voice recording); none
    // where the clips are not the speech subsystem's.
    virtual std::shared_ptr<IFacialAnimationClip> AsSpeechClip(const FacialClipPtr& /*clip*/) { return nullptr; }

    virtual AnimationCommandPtr MakeIdleCommand(const std::string& actionID, const std::string& stance,
                                                const FacialClipPtr& clip, float offset, bool isScene) = 0;
    virtual AnimationCommandPtr MakeDialogueCommand(const std::string& actionID, const std::string& stance,
                                                    const FacialClipPtr& clip, float offset) = 0;
    // The performer's own interaction driver is found on its object.
    virtual AnimationCommandPtr MakeInteractionCommand(const std::string& actionID, const std::string& stance,
                                                       const FacialClipPtr& clip, float offset, bool mirror,
                                                       InteractionAnimationType role, engine::Object* performer,
                                                       engine::Object* partner, int durationMS) = 0;
    // behaviour: 0 the other actor, 1 the camera, 2 the object. None without an actor.
    virtual LookatCommandPtr MakeLookatCommand(int behaviour, ActorData* actor, ActorData* target,
                                               const engine::Transform* camera, const engine::Transform* targetObject,
                                               int lookatLengthMS) = 0;

    // The idle a scene poses its actors in: the neutral idle face of the actor's stance, played
    // with the scene flag set.
    AnimationCommandPtr MakeSceneIdle(ActorData& actor, const std::string& actionID, float offset);

    static IActorAnimations* Current();
    static void Provide(IActorAnimations* animations);
};

} // namespace qv
