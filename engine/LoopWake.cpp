/*
 * Carries a wake from any thread to the waiting one through a single shared flag, so several wakes
 * before a wait count as one.
 */
#include "engine/LoopWake.h"

#include <condition_variable>
#include <mutex>

namespace engine {
namespace {

struct Signal {
    std::mutex mutex;
    std::condition_variable woken;
    bool pending = false;
};

Signal& TheSignal() {
    static Signal signal;
    return signal;
}

} // namespace

void LoopWake::Wake() {
    Signal& s = TheSignal();
    {
        std::lock_guard lock(s.mutex);
        s.pending = true;
    }
    s.woken.notify_all();
}

bool LoopWake::WaitUntil(std::chrono::steady_clock::time_point until) {
    Signal& s = TheSignal();
    std::unique_lock lock(s.mutex);
    const bool woken = s.woken.wait_until(lock, until, [&s] { return s.pending; });
    // Cleared under the lock on a timeout too, so the next wait blocks again.
    s.pending = false;
    return woken;
}

} // namespace engine
