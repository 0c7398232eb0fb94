/*
 * Spreads the items of a job over worker threads and the thread that completes it. Schedule queues
 * a shared job, Run picks up the front one, and both Run and Handle::Complete call RunSome, which
 * claims items through one atomic counter. The job is shared by handle, queue and workers, so it
 * outlives whichever lets go first.
 */
#include "engine/JobPool.h"

#include "engine/Log.h"
#include "engine/Worker.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <thread>

namespace engine {

struct JobPool::Handle::Job {
    std::function<void(std::size_t)> item;
    std::size_t count = 0;
    // The next index to claim. It runs past count, since every thread that finds nothing left has
    // still added one.
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> finished{0};
    std::mutex mutex;
    std::condition_variable done;

    // Claims and runs items until none is left; true when it ran any.
    bool RunSome() {
        bool ran = false;
        for (std::size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) {
            ran = true;
            // An exception must not escape, or finished would never reach count and Complete would
            // time out.
            try {
                item(i);
            } catch (const std::exception& e) {
                Log::Error(std::string("Job item failed: ") + e.what());
            } catch (...) {
                Log::Error("Job item failed");
            }
            if (finished.fetch_add(1) + 1 == count) {
                // Taking the mutex keeps the notification from falling between a waiter's test of
                // finished and its sleep, where it would be lost.
                std::lock_guard lock(mutex);
                done.notify_all();
            }
        }
        return ran;
    }
};

struct JobPool::Queue {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::shared_ptr<Handle::Job>> jobs;
    bool stop = false;
};

bool JobPool::Handle::IsDone() const { return !job_ || job_->finished.load() >= job_->count; }

bool JobPool::Handle::Complete(std::chrono::milliseconds timeout) {
    if (!job_) return true;
    job_->RunSome();
    std::unique_lock lock(job_->mutex);
    if (job_->done.wait_for(lock, timeout, [&] { return job_->finished.load() >= job_->count; })) return true;
    Log::Error("A parallel job is still running after " + std::to_string(timeout.count()) + " ms");
    return false;
}

JobPool::JobPool(int threads) : threads_(std::max(1, threads)), queue_(std::make_shared<Queue>()) {
    for (int i = 1; i < threads_; ++i) workers_.push_back(std::make_unique<Worker>([this] { Run(); }));
}

JobPool::~JobPool() {
    {
        std::lock_guard lock(queue_->mutex);
        queue_->stop = true;
        queue_->jobs.clear();
    }
    queue_->wake.notify_all();
    for (auto& worker : workers_) worker->Join();
}

JobPool::Handle JobPool::Schedule(std::size_t count, std::function<void(std::size_t)> item) {
    auto job = std::make_shared<Handle::Job>();
    job->item = std::move(item);
    job->count = count;
    // Without workers nothing is queued and the items wait for Complete. A job of zero items is
    // done at once, as 0 >= 0.
    if (!workers_.empty() && count > 0) {
        {
            std::lock_guard lock(queue_->mutex);
            queue_->jobs.push_back(job);
        }
        queue_->wake.notify_all();
    }
    return Handle(std::move(job));
}

void JobPool::Run() {
    const std::shared_ptr<Queue> queue = queue_;
    for (;;) {
        std::shared_ptr<Handle::Job> job;
        {
            std::unique_lock lock(queue->mutex);
            // Woken for work or to stop; the time-out only bounds a missed wake.
            queue->wake.wait_for(lock, std::chrono::milliseconds(200), [&] { return queue->stop || !queue->jobs.empty(); });
            if (queue->stop) return;
            if (queue->jobs.empty()) continue;
            // The job is left at the front while it has unclaimed items, so that several threads
            // can join in on it.
            job = queue->jobs.front();
            // Everything claimed: the job leaves the queue; the others may still be running items.
            if (job->next.load() >= job->count) {
                queue->jobs.pop_front();
                continue;
            }
        }
        job->RunSome();
    }
}

JobPool& JobPool::Shared() {
    // 12 hardware threads give 6. An unknown count is reported as 0 and becomes 1, a pool without
    // workers.
    static JobPool pool(std::clamp(static_cast<int>(std::thread::hardware_concurrency() / 2), 1, 8));
    return pool;
}

} // namespace engine
