#pragma once
// A fixed set of threads that run parallel jobs: a job is a count of items and a function called
// once per item, on any of the pool's threads, in no fixed order. Whoever completes a job runs its
// unclaimed items itself, so a pool of one thread runs every item on the completing thread, in item
// order. An item that throws is logged and counts as done. Schedule and complete from one thread.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace engine {

class Worker;

class JobPool {
public:
    class Handle {
    public:
        Handle() = default;
        bool Valid() const { return job_ != nullptr; }
        // True when every item has run (an empty handle counts as done).
        bool IsDone() const;
        // Runs unclaimed items on this thread, then waits up to timeout for the ones the pool's
        // threads are running. False (logged) when they are still running then; call again later.
        bool Complete(std::chrono::milliseconds timeout = std::chrono::seconds(10));

    private:
        friend class JobPool;
        struct Job;
        explicit Handle(std::shared_ptr<Job> job) : job_(std::move(job)) {}
        std::shared_ptr<Job> job_;
    };

    // threads: how many threads run items, the completing one included (at least 1; 1 starts none).
    explicit JobPool(int threads);
    // Waits for the pool's threads to finish the item each is running; unclaimed items are dropped.
    ~JobPool();
    JobPool(const JobPool&) = delete;
    JobPool& operator=(const JobPool&) = delete;

    int ThreadCount() const { return threads_; }
    Handle Schedule(std::size_t count, std::function<void(std::size_t)> item);

    // The process's pool: half the cores (the software renderer takes the other half), 1 to 8.
    static JobPool& Shared();

private:
    struct Queue;
    void Run();

    int threads_ = 1;
    std::shared_ptr<Queue> queue_;
    std::vector<std::unique_ptr<Worker>> workers_;
};

} // namespace engine
