/*
 * Plays one character's animations in turn. Enqueue adds to a queue, and the routine started by
 * Initialize looks at it each frame, moving an operation into the held slot and, once the active
 * one allows it, on to ExecuteAnimation. Initialize has to come first, as it supplies the
 * components an operation gets before it runs. Shutdown, also reached through OnDestroy, stops the
 * routine and empties the queue, the held slot and the active slot.
 */
#include "characters/object/CreatorAnimationSystem.h"

#include "animation/actors/FacialAnimation.h"
#include "characters/object/CharacterObject.h"
#include "engine/Animator.h"
#include "engine/Renderer.h"

#include <map>

namespace qv {

// The table is built on the first call and its operations are handed out by pointer, so callers
// asking for the same part get the same object.
std::shared_ptr<AnimationOperation> CreatorAnimationSystem::GetAnimationMapping(CharacterParts part) {
    static const std::map<CharacterParts, std::shared_ptr<AnimationOperation>> map = [] {
        const std::string& c = AnimationOperation::DefaultCategory;
        std::map<CharacterParts, std::shared_ptr<AnimationOperation>> m;
        m[CharacterParts::Avatar] = std::make_shared<AnimationOperation>("top", "idle", c, true, true);
        m[CharacterParts::Head] = std::make_shared<AnimationOperation>("head", "face", c, false, true);
        m[CharacterParts::Hair] = std::make_shared<AnimationOperation>("hair", "face", c, false, true);
        m[CharacterParts::Top] = std::make_shared<AnimationOperation>("top", "idle", c, false, true);
        m[CharacterParts::Bottom] = std::make_shared<AnimationOperation>("bottom", "idle", c, false, true);
        m[CharacterParts::Shoes] = std::make_shared<AnimationOperation>("shoes", "idle", c, false, true);
        m[CharacterParts::Voice] = std::make_shared<AnimationOperation>("voice", "idle", c, false, true);
        return m;
    }();
    const auto it = map.find(part);
    return it == map.end() ? nullptr : it->second;
}

void CreatorAnimationSystem::Initialize(CharacterObject* character, engine::Animator* animator, FacialAnimation* facialAnimation) {
    activeCharacter_ = character;
    animator_ = animator;
    facialAnimation_ = facialAnimation;
    operationQueue_.clear();
    heldOperation_.reset();
    runAnimationQueue_ = true;
    // The routine gets a Ref instead of this, so that after a wait it can tell whether the
    // component still exists.
    StartRoutine(QueueRoutine(engine::Ref<CreatorAnimationSystem>(this)));
}

void CreatorAnimationSystem::Enqueue(std::shared_ptr<AnimationOperation> operation) {
    // Dropping null here lets the result of GetAnimationMapping be passed on unchecked, and keeps
    // null away from ExecuteAnimation, which dereferences its argument.
    if (operation) operationQueue_.push_back(std::move(operation));
}

void CreatorAnimationSystem::ExecuteAnimation(std::shared_ptr<AnimationOperation> operation) {
    activeOperation_ = std::move(operation);
    activeOperation_->SetComponents(animator_.Get(), facialAnimation_.Get());
    StartRoutine(activeOperation_->Execute(activeOperation_->Immediate()));
}

void CreatorAnimationSystem::AnimationsEnabled(bool on) {
    if (engine::Animator* animator = animator_.Get()) animator->SetEnabled(on);
    if (FacialAnimation* face = facialAnimation_.Get()) face->SetEnabled(on);
}

void CreatorAnimationSystem::UpdateFacialAnimationTarget(engine::SkinnedMeshRenderer* renderer) {
    if (FacialAnimation* face = facialAnimation_.Get()) face->SetTargetMesh(renderer, QCDCharacterType::Quorvane);
}

bool CreatorAnimationSystem::TakeAndRun() {
    // The backlog is trimmed only when nothing is held. With A, B, C, D and E queued, A to C are
    // dropped, D becomes the held one and E stays queued.
    if (!heldOperation_) {
        if (operationQueue_.empty()) return false;
        while (operationQueue_.size() >= 3) operationQueue_.pop_front();
        heldOperation_ = operationQueue_.front();
        operationQueue_.pop_front();
    }
    // The held operation stays in its slot, so the next frame tries the same one again.
    if (activeOperation_ && activeOperation_->IsTransitioning()) return false;
    // Past its blocking window the old operation may still be playing, so it is ended before its
    // successor takes the slot.
    if (activeOperation_) activeOperation_->Abort();
    std::shared_ptr<AnimationOperation> next = std::move(heldOperation_);
    heldOperation_.reset();
    ExecuteAnimation(next);
    if (activeCharacter_) activeCharacter_->AnimationChanged(next->Name());
    return true;
}

engine::Routine CreatorAnimationSystem::QueueRoutine(engine::Ref<CreatorAnimationSystem> self) {
    for (;;) {
        CreatorAnimationSystem* system = self.Get();
        if (!system || !system->runAnimationQueue_) co_return;
        // Goes on in the same frame after starting one, so a waiting one is looked at at once.
        while (system->runAnimationQueue_ && system->TakeAndRun()) {
        }
        co_await engine::NextFrame{};
    }
}

void CreatorAnimationSystem::OnDestroy() { Shutdown(); }

void CreatorAnimationSystem::Shutdown() {
    runAnimationQueue_ = false;
    StopAllRoutines();
    operationQueue_.clear();
    heldOperation_.reset();
    if (activeOperation_) activeOperation_->Abort();
    activeOperation_.reset();
    activeCharacter_ = nullptr;
}

} // namespace qv
