/*
 * Keeps one shared set of clock values that the getters read and BeginFrame advances. BeginFrame
 * turns the measured frame time into an unscaled step, scales it, and adds both to running totals.
 * A new time scale, cap or capture step therefore shows from the next BeginFrame, while a new
 * fixed step is returned at once.
 */
#include "engine/Time.h"

#include <algorithm>

namespace engine {
namespace {

struct TimeState {
    float delta = 0.f;
    float unscaledDelta = 0.f;
    float smoothDelta = 0.f;
    float fixedDelta = 0.02f;
    double time = 0.0;
    double unscaledTime = 0.0;
    double realtime = 0.0;
    std::int64_t frames = 0;
    float capture = 0.f;
    float scale = 1.f;
    float maxDelta = 1.f / 3.f;
    bool inFixed = false;
};

TimeState g_time;

} // namespace

float Time::DeltaTime() { return g_time.inFixed ? g_time.fixedDelta : g_time.delta; }
float Time::UnscaledDeltaTime() { return g_time.unscaledDelta; }
float Time::SmoothDeltaTime() { return g_time.smoothDelta; }
float Time::FixedDeltaTime() { return g_time.fixedDelta; }
void Time::SetFixedDeltaTime(float seconds) {
    // Zero, negative and NaN values are ignored and the previous step stays.
    if (seconds > 0.f) g_time.fixedDelta = seconds;
}
double Time::TimeSinceStart() { return g_time.time; }
double Time::UnscaledTimeSinceStart() { return g_time.unscaledTime; }
double Time::RealtimeSinceStartup() { return g_time.realtime; }
std::int64_t Time::FrameCount() { return g_time.frames; }
float Time::CaptureDeltaTime() { return g_time.capture; }
void Time::SetCaptureDeltaTime(float seconds) { g_time.capture = std::max(0.f, seconds); }
float Time::TimeScale() { return g_time.scale; }
void Time::SetTimeScale(float scale) { g_time.scale = std::max(0.f, scale); }
float Time::MaximumDeltaTime() { return g_time.maxDelta; }
void Time::SetMaximumDeltaTime(float seconds) {
    if (seconds > 0.f) g_time.maxDelta = seconds;
}
bool Time::InFixedStep() { return g_time.inFixed; }

// Settings go back to their defaults too, not just the clocks.
void Time::Reset() { g_time = TimeState{}; }

void Time::BeginFrame(float realDelta) {
    realDelta = std::max(0.f, realDelta);
    ++g_time.frames;
    g_time.realtime += realDelta;
    // A capture step bypasses the cap. Without one, a 0.5 s stall under the default cap steps 1/3
    // s, while realtime has already gained the full 0.5.
    const float step = g_time.capture > 0.f ? g_time.capture : std::min(realDelta, g_time.maxDelta);
    g_time.unscaledDelta = step;
    g_time.delta = step * g_time.scale;
    // From 0.02, a new delta of 0.12 gives 0.04.
    g_time.smoothDelta = g_time.frames == 1 ? g_time.delta : g_time.smoothDelta + (g_time.delta - g_time.smoothDelta) * 0.2f;
    g_time.time += g_time.delta;
    g_time.unscaledTime += step;
}

void Time::SetInFixedStep(bool inFixed) { g_time.inFixed = inFixed; }

} // namespace engine
