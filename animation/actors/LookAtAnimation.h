#pragma once
// An actor's gaze player, a component on the actor's object: a gaze command plays as a horizontal
// look state on animator layer 3 and a vertical one on layer 4, driven by two float parameters.
// The two layers fade in over fadeInTime of playback-clock time, hold, and fade out again over the
// last fadeOutTime of the gaze (half the gaze when it is shorter than two fade-outs). One fade runs
// at a time.
#include "animation/actors/LookatBase.h"
#include "engine/Animator.h"
#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/Routine.h"
#include "staging/ILookAtAnimation.h"

#include <cstdint>

namespace qv {

class LookAtAnimation : public engine::Component, public ILookAtAnimation {
public:
    static constexpr int HORIZONTAL_LAYER = 3;
    static constexpr int VERTICAL_LAYER = 4;
    static constexpr int MIN_DURATION_MS = 500;
    static constexpr float HORIZONTAL_DEGREES = 90.0f;
    static constexpr float VERTICAL_DEGREES = 70.0f;

    static const int lookHorizontalAnimation;
    static const int lookVerticalAnimation;
    static const int lookHorizontalWeight;
    static const int lookVerticalWeight;

    // Seconds.
    float fadeInTime = 0.2f;
    float fadeOutTime = 1.0f;
    int timePadding = 100;  // carried

    void Awake() override;

    // A gaze starts when none runs and it lasts 500 ms or more. None ends the running gaze: its
    // fade stops and the layers fade out over fadeInTime.
    void TriggerLookat(const LookatCommandPtr& command) override;
    bool IsLooking() const override { return isLooking; }
    void SetIsLooking(bool value) { isLooking = value; }
    LookatCommandPtr LookatCommand() const override { return lookatCommand; }
    void SetLookatCommand(LookatCommandPtr command) { lookatCommand = std::move(command); }
    // Ends any gaze at once, the layers at weight 0.
    void ResetState();

    int DurationMS() const { return durationMS; }
    int InternalTimeMS() const { return internalTimeMS; }
    bool IsFading() const { return IsRoutineRunning(fade); }

private:
    engine::Routine FadeLayers(bool cutShort);
    void StopFade();
    void StartFade(bool cutShort);

    engine::Ref<engine::Animator> animator;
    int durationMS = 0;
    int internalTimeMS = 0;
    bool isLooking = false;
    LookatCommandPtr lookatCommand;
    engine::RoutineHandle fade{};
};

} // namespace qv
