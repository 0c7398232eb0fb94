/*
 * Runs each callback on a thread of its own, which sets a shared flag as its last step so that
 * Start can join it without a long wait.
 */
#include "native/ThreadSet.h"

namespace native {

void ThreadSet::Start(std::function<void()> fn) {
    std::lock_guard lock(mutex_);
    for (auto it = threads_.begin(); it != threads_.end();) {
        if (it->done->load()) {
            it->thread.join();
            it = threads_.erase(it);
        } else {
            ++it;
        }
    }
    auto done = std::make_shared<std::atomic<bool>>(false);
    threads_.push_back({std::thread([fn = std::move(fn), done] {
                            fn();
                            done->store(true);
                        }),
                        done});
}

void ThreadSet::JoinAll() {
    std::vector<Entry> running;
    {
        std::lock_guard lock(mutex_);
        // Taken out under the lock but joined without it, so a callback that calls Start meanwhile
        // cannot deadlock.
        running.swap(threads_);
    }
    for (auto& entry : running) {
        if (entry.thread.joinable()) entry.thread.join();
    }
}

} // namespace native
