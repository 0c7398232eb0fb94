#pragma once
// The registry of the actors on stage, keyed by actor id, and the one place through which every
// instruction plays an animation command on an actor. Every frame it notes which actors' body
// layer is cross-fading; after every frame of a playing film it stamps the playback clock on
// them. Main thread only.
#include "staging/ActorInfo.h"
#include "manuscript/IPlaybackAnimation.h"
#include "staging/IAnimationCommand.h"
#include "staging/ILookAtAnimation.h"

#include "engine/Component.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class Object;
}

namespace qv {

struct MetaInfoItem;

class AnimationManager : public engine::Component, public IPlaybackAnimation {
public:
    // The manager that awoke last; nullptr before one did and after it is destroyed.
    static AnimationManager* Instance();

    // Playing speed of animators and face players.
    float Speed = 1.0f;
    // Preview routines in progress, kept by the commands.
    int NumberOfPreviewsBeingSet = 0;
    // The index selected when playback started and the index playing commands now; the
    // instruction at which playback started plays without cross-fades.
    std::int32_t selectedInstructionIndex = 0;
    std::int32_t currentInstructionIndex = 0;

    void Awake() override;
    void OnDestroy() override;
    void Update() override;
    void LateUpdate() override;

    void StartPlaying() override { isPlaying = true; }
    void StopPlaying() override { isPlaying = false; }
    bool IsPlaying() const { return isPlaying; }

    // The first registration of an id stays until ClearActors. The actor's animator is disabled
    // until a command plays.
    void AssignActor(engine::Object* actor, const std::string& actorID, const std::string& stance, bool isWalking,
                     float walkingOffset);
    void ClearActors();
    std::shared_ptr<ActorInfo> GetActor(const std::string& actorID) const;
    // In registration order.
    const std::vector<std::shared_ptr<ActorInfo>>& Actors() const { return cachedActors; }

    // Unregistered ids are ignored. cameraMoved: the camera cut before this command, so it
    // starts without a cross-fade.
    void PlayAnimation(const std::string& actorID, const AnimationCommandPtr& command, const LookatCommandPtr& lookatCommand,
                       const MetaInfoItem* meta, bool cameraMoved);
    // Ignored while playing and for unregistered ids.
    void PlayPreview(const std::string& actorID, const AnimationCommandPtr& command, const MetaInfoItem* meta);

    void SetSelectedInstructionIndex(std::int32_t index) override { selectedInstructionIndex = index; }
    void SetCurrentlyPlayingInstructionIndex(std::int32_t index) { currentInstructionIndex = index; }
    void Clear() { NumberOfPreviewsBeingSet = 0; }
    // Ends the interaction rig of every registered actor that has one.
    void PrepareCharsForOrientation();

private:
    // Where the actor's command routines run: its face player, else its animator.
    static engine::Component* RoutineHost(const ActorInfo& info);

    bool isPlaying = false;
    std::map<std::string, std::shared_ptr<ActorInfo>, std::less<>> mappedActors;
    std::vector<std::shared_ptr<ActorInfo>> cachedActors;
};

} // namespace qv
