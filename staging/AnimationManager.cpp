/*
 * Registers the actors on stage and hands animation commands to them. AssignActor files one shared
 * record per id both in a map, for lookup, and in a list, for the per-frame passes, so the two
 * have to change together. PlayAnimation and PlayPreview fetch that record and run the command as
 * a routine on one of the actor's own components. The manager also provides itself as the current
 * playback animation when it awakes.
 */
#include "staging/AnimationManager.h"

#include "speech/IFacialAnimation.h"
#include "staging/IInteractionsManager.h"
#include "staging/ILookAtAnimation.h"

#include "engine/Animator.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "manuscript/RenderTime.h"

namespace qv {

namespace {
AnimationManager* instance = nullptr;
} // namespace

AnimationManager* AnimationManager::Instance() { return instance; }

// Playback switches the manager that awoke last between playing and editing.
void AnimationManager::Awake() {
    instance = this;
    IPlaybackAnimation::Provide(this);
}

void AnimationManager::OnDestroy() {
    // Each pointer is cleared just when it still points here, so an older manager destroyed late
    // does not remove a newer one.
    if (instance == this) instance = nullptr;
    if (IPlaybackAnimation::Current() == this) IPlaybackAnimation::Provide(nullptr);
}

void AnimationManager::Update() {
    // An actor whose object was destroyed while registered reads as null and is skipped.
    for (const auto& actor : cachedActors) {
        if (engine::Animator* animator = actor->Anim.Get()) actor->IsInTransition = animator->IsInTransition(0);
    }
}

void AnimationManager::LateUpdate() {
    if (!isPlaying || cachedActors.empty()) return;
    const std::int32_t now = RenderTime::GetCurrentTimeMS();
    for (const auto& actor : cachedActors) actor->SetRenderTime(now);
}

void AnimationManager::AssignActor(engine::Object* actor, const std::string& actorID, const std::string& stance,
                                   bool isWalking, float walkingOffset) {
    // The first registration of an id wins; a second one changes nothing until ClearActors has
    // run.
    if (mappedActors.contains(actorID)) return;
    engine::Animator* animator = nullptr;
    if (actor != nullptr) {
        animator = actor->GetComponent<engine::Animator>();
        if (animator == nullptr) animator = actor->GetComponentInChildren<engine::Animator>(true);
    }
    auto info = std::make_shared<ActorInfo>(actor, animator, actorID, isWalking, walkingOffset);
    info->Stance = stance;
    // Off until PlayAnimation switches it on through PrepareActor, so that a registered actor does
    // not run its controller before it has a command.
    if (animator != nullptr) animator->SetEnabled(false);
    mappedActors.emplace(actorID, info);
    cachedActors.push_back(std::move(info));
}

void AnimationManager::ClearActors() {
    mappedActors.clear();
    cachedActors.clear();
}

std::shared_ptr<ActorInfo> AnimationManager::GetActor(const std::string& actorID) const {
    auto it = mappedActors.find(actorID);
    return it == mappedActors.end() ? nullptr : it->second;
}

engine::Component* AnimationManager::RoutineHost(const ActorInfo& info) {
    // The cast crosses from the face's interface to the component that implements it. Failing that
    // the animator is the host, and the result is null when the actor has neither, so callers
    // check it.
    if (auto* face = dynamic_cast<engine::Component*>(info.FacialAnimationComponent.Get())) return face;
    return info.Anim.Get();
}

void AnimationManager::PlayAnimation(const std::string& actorID, const AnimationCommandPtr& command,
                                     const LookatCommandPtr& lookatCommand, const MetaInfoItem* meta,
                                     bool cameraMoved) {
    std::shared_ptr<ActorInfo> info = GetActor(actorID);
    if (!info || !command) return;
    info->PrepareActor();
    command->Prepare(*info, meta, cameraMoved);
    if (selectedInstructionIndex == currentInstructionIndex) command->EnableTransition(false);

    engine::Component* host = RoutineHost(*info);
    // Ends what an earlier command left running on this host. It has to come before StartRoutine
    // below, or it would stop the new command too.
    if (host != nullptr) host->StopAllRoutines();

    if (ILookAtAnimation* gaze = info->LookatComponent.Get()) {
        gaze->TriggerLookat(lookatCommand);
        // The gaze is triggered ahead of Execute, so that the command already has its look when
        // its routine is created.
        if (gaze->IsLooking()) command->SetLookatOnFacialAnimation(gaze->LookatCommand());
    }
    if (engine::Animator* animator = info->Anim.Get()) animator->SetSpeed(Speed);
    if (host != nullptr) host->StartRoutine(command->Execute(info, meta));
    if (IFacialAnimation* face = info->FacialAnimationComponent.Get()) face->SetSpeed(Speed);
    info->ActiveCommand = command;
    info->AnimState = command->State();
}

void AnimationManager::PlayPreview(const std::string& actorID, const AnimationCommandPtr& command,
                                   const MetaInfoItem* meta) {
    // A preview stops the routines on the actor's host, which would cut off a command in playback,
    // so it is refused then.
    if (isPlaying) return;
    std::shared_ptr<ActorInfo> info = GetActor(actorID);
    if (!info || !command) return;
    engine::Component* host = RoutineHost(*info);
    if (host != nullptr) {
        host->StopAllRoutines();
        host->StartRoutine(command->SetPreview(info, meta));
    }
    info->ActiveCommand = command;
    info->AnimState = ActorInfo::NO_STATE;
}

void AnimationManager::PrepareCharsForOrientation() {
    for (const auto& actor : cachedActors) {
        engine::Object* object = actor->Actor.Get();
        if (object == nullptr) continue;
        if (auto* interactions = object->GetComponent<IInteractionsManager>()) {
            engine::Log::Info("Cleanup from manager!");
            interactions->Cleanup();
        }
    }
}

} // namespace qv
