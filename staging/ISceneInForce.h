#pragma once
// What the instructions after a scene instruction use of it: the actors it placed, its extras, its
// camera rules and locations. The scene instruction implements it; the dialogue and action
// instructions reach it as the main-track instruction in force at their index.
#include "staging/CameraOptions.h"
#include "staging/IAnimationCommand.h"

#include "content/CameraData.h"
#include "manuscript/SelectionLayer.h"

#include "engine/Vector3.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class Object;
class Transform;
} // namespace engine

namespace qv {

class ActorData;
class DefaultCameraBehaviour;
class InstructionBase;
class InstructionTrack;

class ISceneInForce {
public:
    virtual ~ISceneInForce() = default;

    // The actor under the id; none for an empty id or one not placed.
    virtual ActorData* GetActor(const std::string& id) = 0;
    // The id of the first actor placed under another id; none without one.
    virtual std::optional<std::string> GetOppositeCharacterID(const std::string& id) = 0;
    virtual std::size_t ActorCount() const = 0;
    // The placed actors, in the order they were placed.
    virtual std::vector<ActorData*> ActorsOnStage() const = 0;
    // Every animated extra looks at the target for that long, when the scene's extras are attentive.
    virtual void TriggerExtraLookAt(engine::Object* target, const engine::Vector3& targetCenterOfMass,
                                    std::int32_t durationMS) = 0;
    // Each actor's object to its placed position and rotation, then turned towards the others.
    virtual void UpdateActorPositions() = 0;
    virtual void OrientCharacters() = 0;

    // The shot rules of the scene's location and the scene record's camera point; none without a
    // scene instance.
    virtual DefaultCameraBehaviour* CameraBehaviour() = 0;
    virtual CameraData SceneCameraMeta() const = 0;
    // Shows or hides the scene instance; answers whether it was shown before.
    virtual bool ShowSceneInstance(bool shown) = 0;
    virtual bool HasSceneInstance() const = 0;
    virtual bool HasWalkableGrid() const = 0;
    // The scene instance's locations, in its order.
    virtual CameraOptions::LocationList Locations() const = 0;
    // None for a location without a list of neighbours.
    virtual std::optional<std::vector<std::string>> GetAdjacentLocations(const std::string& locationID) const = 0;
    // 0 the other actor, 1 the camera, 2 the scene's look-at object.
    virtual int LookatOverrideBehaviour() const = 0;
    virtual engine::Transform* GetTargetToLookAt() const = 0;
    // The scene's ambience stays silent while a line is recorded.
    virtual void SetIsVoiceRecording(bool recording) = 0;

    // Plays the command made for each actor whose object is active as that actor's selection
    // preview; an actor the maker gives no command for is left alone.
    void PreviewOnActiveActors(const std::function<AnimationCommandPtr(ActorData&)>& makeCommand,
                               const MetaInfoItem* meta);
    // The selection preview of an instruction in a scene's span: only at the front, posed by the
    // scene that owns its index at the preview frame of its animation.
    static void PreviewSelection(InstructionBase& instruction, InstructionTrack* parentTrack, SelectionLayer layer);

    // The scene in force at the index, when it is valid and one; none otherwise.
    static ISceneInForce* At(InstructionTrack* mainTrack, std::int32_t index, InstructionBase** instruction = nullptr);
};

} // namespace qv
