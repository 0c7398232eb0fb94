#pragma once
// The threads a native stand-in starts for its callbacks: finished ones are joined whenever a new
// one starts, and JoinAll waits for the rest (the owner's destructor calls it).
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace native {

class ThreadSet {
public:
    ThreadSet() = default;
    ThreadSet(const ThreadSet&) = delete;
    ThreadSet& operator=(const ThreadSet&) = delete;
    ~ThreadSet() { JoinAll(); }

    void Start(std::function<void()> fn);
    void JoinAll();

private:
    struct Entry {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::mutex mutex_;
    std::vector<Entry> threads_;
};

} // namespace native
