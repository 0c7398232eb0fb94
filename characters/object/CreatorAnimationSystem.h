#pragma once
// The creator character's animation queue, a component on its skeleton object: reactions to edits
// and the page's animations run one after another; none starts while the running one is inside its
// blocking window, and of a backlog only the last two survive.
#include "characters/data/CharacterParts.h"
#include "characters/object/AnimationOperation.h"
#include "engine/Component.h"
#include "engine/Ref.h"

#include <deque>
#include <memory>

namespace engine {
class Animator;
class SkinnedMeshRenderer;
}

namespace qv {

class CharacterObject;
class FacialAnimation;

class CreatorAnimationSystem : public engine::Component {
public:
    // The part's reaction, shared by every creator character; null for a part without one.
    static std::shared_ptr<AnimationOperation> GetAnimationMapping(CharacterParts part);

    // The character outlives its skeleton object, which holds this component.
    void Initialize(CharacterObject* character, engine::Animator* animator, FacialAnimation* facialAnimation);
    void Enqueue(std::shared_ptr<AnimationOperation> operation);
    void ExecuteAnimation(std::shared_ptr<AnimationOperation> operation);
    void AnimationsEnabled(bool on);
    void UpdateFacialAnimationTarget(engine::SkinnedMeshRenderer* renderer);

    const std::shared_ptr<AnimationOperation>& ActiveOperation() const { return activeOperation_; }
    const std::shared_ptr<AnimationOperation>& HeldOperation() const { return heldOperation_; }
    std::size_t QueuedCount() const { return operationQueue_.size(); }
    bool IsRunning() const { return runAnimationQueue_; }
    // The character whose queue this is; null once the queue has stopped.
    CharacterObject* Character() const { return activeCharacter_; }

    // Stops the queue and forgets the operations and the character.
    void Shutdown();
    void OnDestroy() override;

private:
    static engine::Routine QueueRoutine(engine::Ref<CreatorAnimationSystem> self);
    // One pass of the queue: false when it has to wait for the next frame.
    bool TakeAndRun();

    std::deque<std::shared_ptr<AnimationOperation>> operationQueue_;
    CharacterObject* activeCharacter_ = nullptr;
    engine::Ref<engine::Animator> animator_;
    engine::Ref<FacialAnimation> facialAnimation_;
    std::shared_ptr<AnimationOperation> activeOperation_;
    // Taken from the queue and held while the active operation is in its blocking window.
    std::shared_ptr<AnimationOperation> heldOperation_;
    bool runAnimationQueue_ = false;
};

} // namespace qv
