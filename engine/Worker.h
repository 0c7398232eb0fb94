#pragma once
// A thread with a chosen stack size, polled with IsDone and joined (also by the destructor).
#include <cstddef>
#include <functional>
#include <memory>

namespace engine {

class Worker {
public:
    // stackBytes 0 keeps the system default; others are raised to the system minimum and rounded
    // up to whole pages. Throws std::system_error when no thread can be started.
    explicit Worker(std::function<void()> fn, std::size_t stackBytes = 0);
    Worker(Worker&&) noexcept;
    Worker& operator=(Worker&&) noexcept;
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;
    ~Worker();

    // True once the function has returned (or thrown: that is logged).
    bool IsDone() const;
    // Waits for the thread; later calls return at once.
    void Join();
    // Lets the thread run on by itself: nothing waits for it any more, and the worker may be
    // destroyed while it runs.
    void Detach();
    bool Joinable() const;
    // The stack size the thread was given.
    std::size_t StackSize() const;

private:
    struct State;
    static void* Run(void* state);
    // Shared with the running thread, which holds its own reference until it ends.
    std::shared_ptr<State> state_;
};

} // namespace engine
