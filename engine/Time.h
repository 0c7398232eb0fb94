#pragma once
// Frame time of the running loop. Main thread only; the loop advances it once per frame.
#include <cstdint>

namespace engine {

class Loop;

class Time {
public:
    // Scaled seconds of this frame; inside FixedUpdate the fixed step.
    static float DeltaTime();
    // This frame's step before the time scale (the capture step when one is set).
    static float UnscaledDeltaTime();
    // DeltaTime eased over recent frames (each frame moves it a fifth of the way to the new delta;
    // the first frame takes its delta as it is), so one slow frame does not jolt what scales by it.
    static float SmoothDeltaTime();
    static float FixedDeltaTime();
    static void SetFixedDeltaTime(float seconds);
    // Scaled game time at the start of this frame.
    static double TimeSinceStart();
    static double UnscaledTimeSinceStart();
    // Real seconds the loop has measured, the sum of the real frame deltas it was given; a fixed
    // capture step does not affect it. Advances once per frame.
    static double RealtimeSinceStartup();
    // Frames begun so far: 0 before the first frame, 1 during the first.
    static std::int64_t FrameCount();
    // When > 0 every frame advances time by exactly this step, whatever the real time.
    static float CaptureDeltaTime();
    static void SetCaptureDeltaTime(float seconds);
    static float TimeScale();
    static void SetTimeScale(float scale);
    // Longest real step a frame may take, so one stall does not flood the fixed steps.
    static float MaximumDeltaTime();
    static void SetMaximumDeltaTime(float seconds);
    static bool InFixedStep();

private:
    friend class Loop;
    static void Reset();
    static void BeginFrame(float realDelta);
    static void SetInFixedStep(bool inFixed);
};

} // namespace engine
