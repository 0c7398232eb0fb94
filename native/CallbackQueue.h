#pragma once
// The hand-off from native and Java threads to the main thread: calls are appended under a
// lock by any thread and run, in arrival order, by the main thread's Drain (once per frame).
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace native {

class CallbackQueue {
public:
    using Call = std::function<void()>;
    // Returns false when its receiver is not there yet; the call is then kept for the next drain.
    using HeldCall = std::function<bool()>;

    CallbackQueue() = default;
    CallbackQueue(const CallbackQueue&) = delete;
    CallbackQueue& operator=(const CallbackQueue&) = delete;

    // The process-wide queue that the native receivers and Java listeners share.
    static CallbackQueue& Shared();

    // Any thread.
    void Post(Call call);
    // Any thread. A held call that declines is retried at the next drain, ahead of everything
    // queued since; declined calls keep their order among themselves.
    void PostHeld(HeldCall call);

    // Main thread. Runs every call that was queued when the drain began, in order; calls posted
    // while it runs wait for the next drain. A call that throws is logged and the rest still run.
    // Returns the number of calls that ran (held calls that declined are not counted).
    std::size_t Drain();

    std::size_t Pending() const;
    void Clear();

    // Called after every post (on the posting thread) and after a drain that kept declined calls,
    // e.g. to schedule a drain on an engine queue; a wake-up that gets lost is made good by the
    // next one. Runs outside the lock.
    void SetWakeUp(std::function<void()> wakeUp);
    // Schedules drains on engine::MainThread, so the frame loop drains this queue at the start
    // of each frame that has something queued. The queue must outlive the engine's queue
    // use (Shared() does).
    void DrainOnEngineMainThread();

private:
    struct Entry {
        Call call;
        HeldCall held;
    };
    void Append(Entry entry);

    mutable std::mutex mutex_;
    std::deque<Entry> pending_;
    std::function<void()> wakeUp_;
};

} // namespace native
