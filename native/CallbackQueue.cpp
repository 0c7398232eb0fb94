/*
 * Moves callables from posting threads to the thread that drains, holding the mutex only to touch
 * the deque or the wake-up and never while a call runs. Both kinds of post go through Append;
 * Drain takes the whole batch and puts declined held calls back at the front.
 */
#include "native/CallbackQueue.h"

#include "engine/Log.h"
#include "engine/MainThread.h"

#include <exception>
#include <string>
#include <utility>
#include <vector>

namespace native {

CallbackQueue& CallbackQueue::Shared() {
    static CallbackQueue queue;
    return queue;
}

void CallbackQueue::Post(Call call) {
    if (!call) return;
    Append(Entry{std::move(call), {}});
}

void CallbackQueue::PostHeld(HeldCall call) {
    if (!call) return;
    Append(Entry{{}, std::move(call)});
}

void CallbackQueue::Append(Entry entry) {
    std::function<void()> wakeUp;
    {
        std::lock_guard lock(mutex_);
        // Copied under the lock and called after it, so a wake-up may itself post or drain without
        // deadlocking on the non-recursive mutex.
        wakeUp = wakeUp_;
        pending_.push_back(std::move(entry));
    }
    if (wakeUp) wakeUp();
}

std::size_t CallbackQueue::Drain() {
    std::deque<Entry> batch;
    {
        std::lock_guard lock(mutex_);
        // The swap leaves pending_ empty, so a callback that posts itself again cannot keep this
        // drain going for ever.
        batch.swap(pending_);
    }
    std::size_t ran = 0;
    std::vector<Entry> declined;
    for (auto& entry : batch) {
        try {
            if (entry.held) {
                if (entry.held()) {
                    ++ran;
                } else {
                    declined.push_back(std::move(entry));
                }
            } else {
                entry.call();
                ++ran;
            }
        } catch (const std::exception& e) {
            // A throwing call counts as run, and a held call that throws is dropped, not retried.
            ++ran;
            engine::Log::Error(std::string("Main-thread callback failed: ") + e.what());
        } catch (...) {
            ++ran;
            engine::Log::Error("Main-thread callback failed with an unknown exception");
        }
    }
    if (!declined.empty()) {
        std::function<void()> wakeUp;
        {
            std::lock_guard lock(mutex_);
            // Goes backwards because push_front reverses: declined A and B ahead of a newer C give
            // A, B, C.
            for (auto it = declined.rbegin(); it != declined.rend(); ++it) pending_.push_front(std::move(*it));
            wakeUp = wakeUp_;
        }
        if (wakeUp) wakeUp();
    }
    return ran;
}

std::size_t CallbackQueue::Pending() const {
    std::lock_guard lock(mutex_);
    return pending_.size();
}

void CallbackQueue::Clear() {
    std::lock_guard lock(mutex_);
    pending_.clear();
}

void CallbackQueue::SetWakeUp(std::function<void()> wakeUp) {
    std::lock_guard lock(mutex_);
    wakeUp_ = std::move(wakeUp);
}

void CallbackQueue::DrainOnEngineMainThread() {
    SetWakeUp([this] { engine::MainThread::Post([this] { Drain(); }); });
}

} // namespace native
