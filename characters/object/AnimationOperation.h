#pragma once
// One request of the creator's animation queue: a body animation state of the skeleton's
// animator with its facial clip, then, for reactions with one, an idle face. The ids are the base
// names, or the base names with "_" and a number drawn at each run. The part map's operations are
// shared by every creator character and run again and again; what was prepared for one run (the
// voice sample and its lip sync) is taken by that run, and a newer run of the same operation ends
// the older one.
#include "animation/IAnimationChannel.h"
#include "characters/graphics/TimeBlock.h"
#include "engine/Ref.h"
#include "engine/Routine.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class Animator;
}

namespace qv {

class FacialAnimation;

class AnimationOperation : public std::enable_shared_from_this<AnimationOperation> {
public:
    static constexpr float transitionTime = 0.1f;
    inline static const std::string DefaultCategory = "Creator";

    // Reads the body animation's metadata (kind "cc", stance "StandingNormal") for its blocking
    // window and name; without one the window is (0, 0.8) and the name the base id.
    AnimationOperation(std::string baseAnimationID, std::string baseIdleID, std::string category, bool immediate,
                       bool randomizeID);

    // Plays the operation, one step per frame; the routine keeps the operation alive (it must be
    // held by a shared pointer).
    engine::Routine Execute(bool immediate);
    // Inside the blocking window now.
    bool IsTransitioning() const;
    // The fraction of the current state's loop; 1 without an animator or in the idle face.
    float GetTransitionStatus() const;

    const std::string& Name() const { return name_; }
    void SetComponents(engine::Animator* animator, FacialAnimation* facialAnimation);
    void SetAnimationAction(std::function<void()> action) { animationAction_ = std::move(action); }
    void SetLipSyncChannels(std::vector<std::shared_ptr<IAnimationChannel>> channels) { lipsyncAnimationChannels_ = std::move(channels); }
    void Abort() { abort_ = true; }
    void Reset();
    void RandmizeIDs(int number);

    const std::string& BaseAnimationID() const { return baseAnimationID_; }
    const std::string& BaseIdleID() const { return baseIdleID_; }
    const std::string& AnimationID() const { return animationID_; }
    const std::string& IdleID() const { return idleID_; }
    const std::string& Category() const { return category_; }
    bool HasIdle() const { return hasIdle_; }
    bool InIdle() const { return inIdle_; }
    bool Immediate() const { return immediate_; }
    bool RandomizeID() const { return randomizeID_; }
    bool Aborted() const { return abort_; }
    const TimeBlock& BlockingTime() const { return blockingTime_; }
    bool HasAnimationAction() const { return static_cast<bool>(animationAction_); }
    const std::vector<std::shared_ptr<IAnimationChannel>>& LipSyncChannels() const { return lipsyncAnimationChannels_; }

private:
    static engine::Routine RunSteps(std::shared_ptr<AnimationOperation> self, engine::Ref<engine::Animator> animator,
                                    engine::Ref<FacialAnimation> facialAnimation, bool immediate);

    std::string baseAnimationID_;
    std::string baseIdleID_;
    std::string animationID_;
    std::string idleID_;
    std::string category_;
    bool hasIdle_ = false;
    bool inIdle_ = false;
    bool immediate_ = false;
    bool randomizeID_ = false;
    bool abort_ = false;
    engine::Ref<engine::Animator> animator_;
    engine::Ref<FacialAnimation> facialAnimation_;
    std::function<void()> animationAction_;
    TimeBlock blockingTime_;
    std::vector<std::shared_ptr<IAnimationChannel>> lipsyncAnimationChannels_;
    std::string name_;
    std::uint64_t runs_ = 0;
};

} // namespace qv
