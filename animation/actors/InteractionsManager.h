#pragma once
// An actor's two-actor interaction driver, a component on the actor's object: given the partner,
// a duration and the interaction's type, it keeps the start time on the playback clock and hands
// its concrete rig the normalised progress in every late frame, after the animation of the frame;
// at progress 1, or when cut short, it cleans the rig up and disables itself.
#include "animation/actors/InteractionTypeData.h"
#include "engine/Animator.h"
#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Ref.h"
#include "staging/IInteractionsManager.h"

#include <cstdint>
#include <string>

namespace qv {

class InteractionsManager : public engine::Component, public IInteractionsManager {
public:
    void Awake() override;
    void LateUpdate() override;

    // Ends any running interaction, then starts this one unless its type equals None.
    virtual void Setup(engine::Object* other, int durationMS, const std::string& stance, const std::string& interaction,
                       const std::string& role, const std::string& modifier);
    // Ends the running interaction; harmless when none runs.
    void Cleanup() override;

    // One-time preparation of the concrete rig, before the first Setup.
    virtual void Init() = 0;

    const InteractionTypeData& CurrentTypeData() const { return currentTypeData; }
    bool IsSetup() const { return isSetup; }
    int DurationMS() const { return durationMS; }
    std::int32_t StartTime() const { return startTime; }
    engine::Animator* Anim() const { return anim.Get(); }

protected:
    virtual void InternalSetup(engine::Object* other, const InteractionTypeData& type) = 0;
    // t is the progress: not clamped, negative when the clock was set back, 1 or more on the last call.
    virtual void UpdateInteraction(const InteractionTypeData& type, float t) = 0;
    virtual void InternalCleanup() = 0;

private:
    InteractionTypeData currentTypeData;
    engine::Ref<engine::Animator> anim;
    bool isSetup = false;
    int durationMS = 0;
    std::int32_t startTime = 0;
};

} // namespace qv
