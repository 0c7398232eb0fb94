/*
 * Drives a scene frame by frame. RunFrame first runs queued callbacks, fixed steps and pending
 * starts, then passes one component snapshot through Update, LateUpdate and the render calls. A
 * quit asked for inside a frame waits as a flag until the frame ends, then DoQuit tells the
 * components and empties the scene. RunUntil ties this to real time by feeding measured deltas to
 * RunFrame.
 */
#include "engine/Loop.h"

#include "engine/Log.h"
#include "engine/MainThread.h"
#include "engine/Time.h"

#include <chrono>
#include <thread>

namespace engine {
namespace {

// Components that keep adding components from Start are cut off after this many passes.
constexpr int MAX_START_PASSES = 16;

} // namespace

Loop::Loop(Scene& scene) : scene_(scene) {
    Time::Reset();
    MainThread::SetMainThread();
}

Loop::~Loop() { MainThread::Clear(); }

template <class F>
void Loop::ForEachRunning(const std::vector<Component*>& snapshot, const char* what, F&& f) {
    // The flags are tested at the moment of each call, so a component disabled by an earlier one
    // in the same pass is already skipped.
    for (Component* c : snapshot) {
        if (c->started_ && c->IsActiveAndEnabled()) detail::SafeCall(*c, what, [&] { f(*c); });
    }
}

void Loop::RunFrame(float realDelta) {
    if (quit_) return;
    inFrame_ = true;
    Scene::SetCurrent(&scene_);
    Time::BeginFrame(realDelta);

    MainThread::Drain();
    RunFixedSteps();
    // Starts come after the fixed steps, so a component started in this frame gets its first
    // Update before its first FixedUpdate.
    RunStarts();

    // Taken after the starts, so newly started components are included; the copy lets callbacks
    // add components without disturbing the iteration.
    snapshot_.assign(scene_.components_.begin(), scene_.components_.end());
    ForEachRunning(snapshot_, "Update", [](Component& c) { c.Update(); });
    scene_.routines_.ResumeFrame();
    ForEachRunning(snapshot_, "LateUpdate", [](Component& c) { c.LateUpdate(); });

    ForEachRunning(snapshot_, "OnPreRender", [](Component& c) { c.OnPreRender(); });
    if (render_) {
        try {
            render_();
        } catch (const std::exception& e) {
            Log::Error(std::string("Render callback threw: ") + e.what());
        } catch (...) {
            Log::Error("Render callback threw an unknown exception");
        }
    }
    ForEachRunning(snapshot_, "OnPostRender", [](Component& c) { c.OnPostRender(); });
    scene_.routines_.ResumeEndOfFrame();

    snapshot_.clear();
    scene_.EndFrame();
    inFrame_ = false;
    if (quitRequested_) DoQuit();
}

void Loop::RunFixedSteps() {
    const double fixed = Time::FixedDeltaTime();
    // With a fixed step of 0.02, a delta of 0.05 gives two steps and leaves 0.01 for the next
    // frame; a delta of 0.5 gives five steps and the remaining 0.4 is dropped.
    fixedAccumulator_ += Time::DeltaTime();
    int steps = 0;
    // The small slack keeps float steps that sum to a whole fixed step from losing it.
    while (fixedAccumulator_ + 1e-7 >= fixed && steps < MAX_FIXED_STEPS_PER_FRAME) {
        fixedAccumulator_ -= fixed;
        ++steps;
        snapshot_.assign(scene_.components_.begin(), scene_.components_.end());
        Time::SetInFixedStep(true);
        ForEachRunning(snapshot_, "FixedUpdate", [](Component& c) { c.FixedUpdate(); });
        Time::SetInFixedStep(false);
    }
    // Time beyond the cap is dropped rather than owed to later frames.
    if (fixedAccumulator_ >= fixed) fixedAccumulator_ = 0.0;
    // The slack can let a step take slightly more than was there, which leaves a tiny negative
    // rest.
    if (fixedAccumulator_ < 0.0) fixedAccumulator_ = 0.0;
}

void Loop::RunStarts() {
    for (int pass = 0; pass < MAX_START_PASSES && !scene_.pendingStart_.empty(); ++pass) {
        // Start may queue more components: they land in the emptied pendingStart_ and run in the
        // next pass. What is left after the last pass waits for the next frame.
        starting_.swap(scene_.pendingStart_);
        for (Component* c : starting_) {
            c->pendingStart_ = false;
            if (c->destroyed_ || c->started_) continue;
            // Disabled since: it is queued again when next enabled.
            if (!c->IsActiveAndEnabled()) continue;
            // Set before the call, so a Start that throws is not run again.
            c->started_ = true;
            detail::SafeCall(*c, "Start", [c] { c->Start(); });
        }
        starting_.clear();
    }
}

// Records and announces the change, but RunFrame does not look at paused_. Components must be
// awake on an active object, yet need be neither started nor enabled.
void Loop::Pause(bool paused) {
    if (paused_ == paused || quit_) return;
    paused_ = paused;
    const std::vector<Component*> snapshot = scene_.components_;
    for (Component* c : snapshot) {
        if (c->destroyed_ || !c->awoken_ || !c->object_->ActiveInHierarchy()) continue;
        detail::SafeCall(*c, "OnApplicationPause", [c, paused] { c->OnApplicationPause(paused); });
    }
}

void Loop::Focus(bool focused) {
    if (focused_ == focused || quit_) return;
    focused_ = focused;
    const std::vector<Component*> snapshot = scene_.components_;
    for (Component* c : snapshot) {
        if (c->destroyed_ || !c->awoken_ || !c->object_->ActiveInHierarchy()) continue;
        detail::SafeCall(*c, "OnApplicationFocus", [c, focused] { c->OnApplicationFocus(focused); });
    }
}

void Loop::Quit() {
    if (inFrame_) {
        quitRequested_ = true;
        return;
    }
    DoQuit();
}

void Loop::DoQuit() {
    quitRequested_ = false;
    if (quit_) return;
    // Set before the callbacks, so a Quit from OnApplicationQuit comes back here and returns at
    // once.
    quit_ = true;
    const std::vector<Component*> snapshot = scene_.components_;
    for (Component* c : snapshot) {
        if (c->destroyed_) continue;
        detail::SafeCall(*c, "OnApplicationQuit", [c] { c->OnApplicationQuit(); });
    }
    scene_.DestroyAll();
}

std::int64_t Loop::RunUntil(const std::atomic<bool>& stop, std::int64_t maxFrames, double framesPerSecond) {
    using Clock = std::chrono::steady_clock;
    const auto period = framesPerSecond > 0.0
                            ? std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / framesPerSecond))
                            : Clock::duration::zero();
    auto last = Clock::now();
    auto next = last;
    std::int64_t frames = 0;
    while (!quit_ && !stop.load() && (maxFrames < 0 || frames < maxFrames)) {
        const auto now = Clock::now();
        const float delta = std::chrono::duration<float>(now - last).count();
        last = now;
        RunFrame(delta);
        ++frames;
        // A fixed capture step (a film or an animated image being recorded) has no tie to the
        // wall clock: its frames run as fast as they can be made.
        if (Time::CaptureDeltaTime() > 0.0f) {
            // Moves the schedule along, so pacing resumes from here once the capture step is
            // cleared.
            next = Clock::now();
        } else if (period > Clock::duration::zero()) {
            next += period;
            const auto after = Clock::now();
            if (next < after) {
                next = after; // late: do not try to catch up
            } else {
                std::this_thread::sleep_until(next);
            }
        }
    }
    return frames;
}

} // namespace engine
