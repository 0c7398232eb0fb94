#pragma once
// An actor as a scene instruction placed it: its tokens and ids, stance, placement, engine object,
// face player and content instance, and the point that cameras and gazes aim at. An avatar-platform
// actor's eye point is measured once, by posing its skeleton, and then kept.
#include "staging/IActorInstance.h"
#include "staging/QCDCharacterType.h"

#include "engine/Json.h"
#include "engine/Ref.h"
#include "engine/Vector3.h"

#include <functional>
#include <memory>
#include <string>

namespace engine {
class Animator;
class Object;
} // namespace engine

namespace qv {

class IFacialAnimation;

class ActorData {
public:
    static constexpr const char* LEFT_EYE_JOINT = "L_Eyeball_Jnt_00";
    static constexpr const char* RIGHT_EYE_JOINT = "R_Eyeball_Jnt_00";

    // LocationID and ActorID are the tokens' "id" values (empty when missing).
    ActorData(engine::Json actorToken, engine::Json locationToken, std::shared_ptr<IActorInstance> actorInstance,
              engine::Object* actorObject, QCDCharacterType type);

    engine::Json ActorToken;
    engine::Json LocationToken;
    std::string LocationID;
    std::string ActorID;
    std::string Stance;
    engine::Vector3 Position;
    // Euler angles in degrees.
    engine::Vector3 Rotation;
    // Null once the actor's object is destroyed.
    engine::Ref<engine::Object> ActorObject;
    engine::Ref<IFacialAnimation> FacialAnim;
    std::shared_ptr<IActorInstance> ActorInstance;

    QCDCharacterType Type() const { return type; }
    // Minus the instance's feet height.
    float GetYOffset() const;
    // Head height above the object's current position, by stance.
    engine::Vector3 CalculateCenterOfMass() const;
    // Own characters: the centre of mass. Avatar-platform actors: the mid-point of the eye joints
    // in the actor's stance pose, measured once.
    engine::Vector3 GetAveragedEyePosition();

    using RestoreAction = std::function<void()>;
    // Shows the instance, enables the animator and poses it at once in the dialogue state of the
    // stance and animation. The action returned disables the animator again and hides the
    // instance when it was hidden before.
    static RestoreAction PoseActor(const std::string& animation, const std::string& stance, engine::Animator* animator,
                                   IActorInstance* actorInstance);

    // The cached avatar-platform eye point; zero until measured.
    const engine::Vector3& CachedEyePosition() const { return eyePos; }

private:
    engine::Animator* FindAnimator() const;
    bool FindEyeJoints(engine::Vector3& left, engine::Vector3& right) const;

    QCDCharacterType type;
    engine::Vector3 eyePos = engine::Vector3::Zero();
};

} // namespace qv
