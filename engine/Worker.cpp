/*
 * Runs a function on a pthread whose stack size can be chosen. The owner and the thread share one
 * State through separate shared_ptr references, so it outlives whichever lets go first. The thread
 * reports its end through the atomic flag, while joinable belongs to the owner's side and ensures
 * that the thread is joined or detached just once.
 */
#include "engine/Worker.h"

#include "engine/Log.h"

#include <atomic>
#include <cerrno>
#include <pthread.h>
#include <system_error>
#include <unistd.h>

namespace engine {

struct Worker::State {
    std::function<void()> fn;
    std::atomic<bool> done{false};
    pthread_t thread{};
    bool joinable = false;
    std::size_t stackSize = 0;
};

void* Worker::Run(void* arg) {
    // Takes over the heap-allocated reference, releasing it on return.
    std::unique_ptr<std::shared_ptr<Worker::State>> held(static_cast<std::shared_ptr<Worker::State>*>(arg));
    Worker::State* state = held->get();
    // An exception leaving a thread's start function would end the process.
    try {
        state->fn();
    } catch (const std::exception& e) {
        Log::Error(std::string("Worker thread threw: ") + e.what());
    } catch (...) {
        Log::Error("Worker thread threw an unknown exception");
    }
    // Destroys the function and its captures before done is published. The release store pairs
    // with the acquire load in IsDone(), so an owner that sees true also sees the function's
    // writes.
    state->fn = nullptr;
    state->done.store(true, std::memory_order_release);
    return nullptr;
}

namespace {

std::size_t RoundStack(std::size_t bytes) {
    const long page = sysconf(_SC_PAGESIZE);
    const std::size_t pageSize = page > 0 ? static_cast<std::size_t>(page) : 4096;
    const long minimum = sysconf(_SC_THREAD_STACK_MIN);
    if (minimum > 0 && bytes < static_cast<std::size_t>(minimum)) bytes = static_cast<std::size_t>(minimum);
    // Rounds up: with 4096-byte pages, 20000 becomes 20480.
    return (bytes + pageSize - 1) / pageSize * pageSize;
}

} // namespace

Worker::Worker(std::function<void()> fn, std::size_t stackBytes) : state_(std::make_shared<State>()) {
    state_->fn = std::move(fn);
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    if (stackBytes > 0) {
        const int rc = pthread_attr_setstacksize(&attr, RoundStack(stackBytes));
        if (rc != 0) {
            pthread_attr_destroy(&attr);
            throw std::system_error(rc, std::generic_category(), "pthread_attr_setstacksize");
        }
    }
    std::size_t size = 0;
    pthread_attr_getstacksize(&attr, &size);
    state_->stackSize = size;
    auto* threadRef = new std::shared_ptr<State>(state_);
    const int rc = pthread_create(&state_->thread, &attr, &Worker::Run, threadRef);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        // No thread started to take this reference, so it is freed here.
        delete threadRef;
        throw std::system_error(rc, std::generic_category(), "pthread_create");
    }
    state_->joinable = true;
}

Worker::Worker(Worker&&) noexcept = default;

Worker& Worker::operator=(Worker&& other) noexcept {
    if (this != &other) {
        // The current thread must be finished with before its handle is replaced; this blocks
        // until it ends.
        Join();
        state_ = std::move(other.state_);
    }
    return *this;
}

Worker::~Worker() { Join(); }

// A moved-from worker has no state and counts as done.
bool Worker::IsDone() const { return !state_ || state_->done.load(std::memory_order_acquire); }

void Worker::Join() {
    if (!state_ || !state_->joinable) return;
    pthread_join(state_->thread, nullptr);
    state_->joinable = false;
}

void Worker::Detach() {
    if (!state_ || !state_->joinable) return;
    pthread_detach(state_->thread);
    state_->joinable = false;
}

bool Worker::Joinable() const { return state_ && state_->joinable; }

std::size_t Worker::StackSize() const { return state_ ? state_->stackSize : 0; }

} // namespace engine
