/*
 * Hands callbacks from any thread to the draining one through a single locked queue: Post appends,
 * and Drain swaps the whole batch out and runs it without the lock. The main thread's id is
 * guarded by the same mutex.
 */
#include "engine/MainThread.h"

#include "engine/Log.h"

#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {
namespace {

struct Queue {
    std::mutex mutex;
    std::vector<std::function<void()>> pending;
    std::vector<std::function<void()>> running; // reused so a drain allocates nothing
    std::thread::id mainThread = std::this_thread::get_id();
    bool draining = false;
};

Queue& TheQueue() {
    static Queue queue;
    return queue;
}

// Fixes the main thread as the one running static initialisation, before any worker exists.
const bool g_initialised = (TheQueue(), true);

} // namespace

void MainThread::Post(std::function<void()> fn) {
    // Empty functions are dropped here, since calling one would throw std::bad_function_call.
    if (!fn) return;
    Queue& q = TheQueue();
    std::lock_guard lock(q.mutex);
    q.pending.push_back(std::move(fn));
}

bool MainThread::IsMainThread() {
    Queue& q = TheQueue();
    std::lock_guard lock(q.mutex);
    return q.mainThread == std::this_thread::get_id();
}

void MainThread::SetMainThread() {
    Queue& q = TheQueue();
    std::lock_guard lock(q.mutex);
    q.mainThread = std::this_thread::get_id();
}

std::size_t MainThread::Drain() {
    (void)g_initialised;
    Queue& q = TheQueue();
    {
        std::lock_guard lock(q.mutex);
        // A callback that calls Drain itself gets 0 here, so running is not changed while it is
        // being walked.
        if (q.draining || q.pending.empty()) return 0;
        q.draining = true;
        // Running outside the lock lets a callback Post without deadlock; its entry goes to the
        // next batch.
        q.running.swap(q.pending);
    }
    const std::size_t count = q.running.size();
    for (auto& fn : q.running) {
        try {
            fn();
        } catch (const std::exception& e) {
            Log::Error(std::string("Main-thread callback threw: ") + e.what());
        } catch (...) {
            Log::Error("Main-thread callback threw an unknown exception");
        }
    }
    q.running.clear();
    std::lock_guard lock(q.mutex);
    q.draining = false;
    return count;
}

std::size_t MainThread::Pending() {
    Queue& q = TheQueue();
    std::lock_guard lock(q.mutex);
    return q.pending.size();
}

void MainThread::Clear() {
    // Declared outside the locked block, so captured objects are destroyed after the mutex is
    // released and their destructors may Post.
    std::vector<std::function<void()>> dropped;
    Queue& q = TheQueue();
    {
        std::lock_guard lock(q.mutex);
        dropped.swap(q.pending);
    }
}

} // namespace engine
