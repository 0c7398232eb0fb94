#pragma once
// What a wrapper's callback heard, and on which thread: the test's thread stands for the main
// thread, and the shared callback queue is drained by hand.
#include "native/CallbackQueue.h"

#include <mutex>
#include <thread>
#include <vector>

namespace qv::testing {

template <class T>
struct Heard {
    std::mutex lock;
    std::vector<T> values;
    std::vector<std::thread::id> threads;

    void Add(T value) {
        std::lock_guard guard(lock);
        values.push_back(std::move(value));
        threads.push_back(std::this_thread::get_id());
    }
    std::size_t Count() {
        std::lock_guard guard(lock);
        return values.size();
    }
    bool AllOn(std::thread::id thread) {
        std::lock_guard guard(lock);
        for (const auto& id : threads) {
            if (id != thread) return false;
        }
        return true;
    }
};

// Empties the shared queue before and after a test.
struct QueueScope {
    QueueScope() {
        native::CallbackQueue::Shared().SetWakeUp(nullptr);
        native::CallbackQueue::Shared().Clear();
    }
    ~QueueScope() { native::CallbackQueue::Shared().Clear(); }
    std::size_t Drain() { return native::CallbackQueue::Shared().Drain(); }
};

} // namespace qv::testing
