#pragma once
// The frame loop. One frame, in this order:
//   1. the main-thread queue is drained
//   2. fixed steps: FixedUpdate once per fixed delta of accumulated time (at most a few)
//   3. Start of components enabled since the last frame
//   4. Update
//   5. routines waiting for a frame
//   6. LateUpdate
//   7. render: OnPreRender, the render callback, OnPostRender
//   8. routines waiting for the end of the frame
//   9. deferred destroys
// Per-frame calls go to the components that existed when the frame's pass began (components
// added during a pass wait for the next frame) and that are started, active and enabled.
#include "engine/Scene.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

namespace engine {

class Loop {
public:
    static constexpr int MAX_FIXED_STEPS_PER_FRAME = 5;

    // Resets Time and makes the calling thread the main thread.
    explicit Loop(Scene& scene);
    // Drops callbacks still queued for the main thread.
    ~Loop();
    Loop(const Loop&) = delete;
    Loop& operator=(const Loop&) = delete;

    Scene& GetScene() { return scene_; }

    // realDelta: real seconds since the previous frame. Does nothing once quit.
    void RunFrame(float realDelta);
    void SetRenderCallback(std::function<void()> render) { render_ = std::move(render); }

    // OnApplicationPause / OnApplicationFocus to the components of active objects, on change only.
    void Pause(bool paused);
    bool Paused() const { return paused_; }
    void Focus(bool focused);
    bool Focused() const { return focused_; }

    // OnApplicationQuit to every component, then every object is destroyed. From inside a frame
    // it happens once the frame is over.
    void Quit();
    bool HasQuit() const { return quit_; }
    bool InFrame() const { return inFrame_; }

    // Runs frames with real deltas until stop is set, Quit, or maxFrames (< 0: no limit) have run.
    // framesPerSecond > 0 paces the frames by sleeping; 0 runs them back to back, and so do the
    // frames while a capture step is set (Time::SetCaptureDeltaTime). Returns the number of frames run.
    std::int64_t RunUntil(const std::atomic<bool>& stop, std::int64_t maxFrames = -1,
                          double framesPerSecond = 60.0);

private:
    template <class F>
    void ForEachRunning(const std::vector<Component*>& snapshot, const char* what, F&& f);
    void RunFixedSteps();
    void RunStarts();
    void DoQuit();

    Scene& scene_;
    std::function<void()> render_;
    std::vector<Component*> snapshot_;
    std::vector<Component*> starting_;
    double fixedAccumulator_ = 0.0;
    bool paused_ = false;
    bool focused_ = true;
    bool inFrame_ = false;
    bool quitRequested_ = false;
    bool quit_ = false;
};

} // namespace engine
