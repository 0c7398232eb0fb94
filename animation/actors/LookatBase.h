#pragma once
// A gaze command: how far an actor turns its head (horizontal, -1 left to 1 right) and raises it
// (vertical, about -1 to 1) towards a target, and for how long. The weights are computed once, when
// the command is made; the command keeps no reference to the actors or objects it measured.
#include "content/LookatBehaviourTypes.h"
#include "engine/Vector3.h"

#include <memory>

namespace engine {
class Transform;
}

namespace qv {

class ActorData;
class SceneInstruction;

class LookatBase {
public:
    virtual ~LookatBase() = default;

    float LookatHorizontalWeight = 0.0f;
    float LookatVerticalWeight = 0.0f;
    int DurationMS = 0;
    bool IsValid = false;

    // The command of a scene's behaviour; none without a scene or an actor, or for an unknown
    // behaviour. The staging subsystem asks for the speaker (target: the other actor) and the
    // listener (target: the speaker).
    static std::shared_ptr<LookatBase> GetLookatCommand(LookatBehaviourTypes behaviour, const SceneInstruction* scene,
                                                        ActorData* actor, ActorData* target,
                                                        const engine::Transform* camera,
                                                        const engine::Transform* targetObject, int lookatLengthMS);

protected:
    explicit LookatBase(int durationMS) : DurationMS(durationMS) {}
    // Weights towards the two points as seen by the actor, times the multiplier.
    void Calculate(ActorData& actor, const engine::Vector3& horizontalPoint, const engine::Vector3& verticalPoint,
                   float multiplier);
    // Weights towards a transform's position: turned towards it at floor height, raised towards
    // the position itself. Zero and not valid without an actor or a transform.
    void CalculateTowards(ActorData* actor, const engine::Transform* target, float multiplier);
};

using LookatCommandPtr = std::shared_ptr<LookatBase>;

} // namespace qv
