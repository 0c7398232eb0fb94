#pragma once
// Routines: work that stops and goes on in a later frame, written as C++20 coroutines.
//
//   Routine Fade(Renderer* r) {
//       for (int i = 0; i < 10; ++i) { r->SetAlpha(i / 10.f); co_await NextFrame{}; }
//       co_await Seconds(0.5);
//       co_await Other();                 // runs Other to completion, nested
//   }
//   handle = StartRoutine(Fade(renderer));   // the first step runs right here
//
// A routine is lazy: nothing runs until it is started on a component or stepped by hand. Every
// step after the first is one "tick": a suspended routine is resumed on a tick once its wait is
// over, so a routine stepped by hand once per frame behaves as if the loop ran it.
// Coroutine lambdas must not capture: the frame outlives the lambda object. Pass state as
// parameters (they are copied into the frame).
#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace engine {

class Component;
class Routine;

namespace detail {

enum class WaitKind : std::uint8_t { None, Frames, EndOfFrame, Seconds, Realtime, Predicate, Child };

struct RoutineWait {
    WaitKind kind = WaitKind::None;
    bool expect = true;
    int frames = 0;
    double until = 0.0;
    bool (*pred)(void*) = nullptr;
    void* context = nullptr;
    Routine* child = nullptr;
};

template <class F>
bool CallPredicate(void* f) {
    return static_cast<bool>((*static_cast<F*>(f))());
}

} // namespace detail

class Routine {
public:
    struct promise_type {
        detail::RoutineWait wait;
        std::exception_ptr error;
        bool started = false;
        bool running = false;

        Routine get_return_object() noexcept { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { error = std::current_exception(); }

        // Frames come from a small per-thread pool so nested routines cost no heap per step.
        static void* operator new(std::size_t size);
        static void operator delete(void* p, std::size_t size) noexcept;
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    Routine(Routine&& other) noexcept : h_(std::exchange(other.h_, {})) {}
    Routine& operator=(Routine&& other) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    // One tick by hand: resumes the routine when its wait is over. True while it still runs.
    // An exception that ended the routine is rethrown here, once.
    bool Step();
    // One step whatever the routine waits for (frames, seconds, a condition): the wait is not
    // honoured, so stepping it once per frame advances it exactly one step per frame. A nested
    // routine it awaits is advanced the same way, and this one goes on in the step that nested
    // one ends. True while it still runs; an exception that ended it is rethrown here, once.
    bool Advance();
    bool Done() const { return !h_ || h_.done(); }
    bool Valid() const { return static_cast<bool>(h_); }
    bool Started() const { return h_ && h_.promise().started; }

    // The scheduler's side of Step: never rethrows; the error stays for TakeError.
    bool Tick();
    // Advance without rethrowing.
    bool AdvanceTick();
    // Whether the innermost wait is EndOfFrame (such routines resume after rendering).
    bool WaitsForEndOfFrame() const;
    std::exception_ptr TakeError();

private:
    explicit Routine(Handle h) : h_(h) {}
    Handle h_;
};

using RoutinePromise = Routine::promise_type;
using RoutineCoroutine = std::coroutine_handle<RoutinePromise>;

// Resumes on the next frame, after Update.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(RoutineCoroutine h) const noexcept {
        h.promise().wait = {detail::WaitKind::Frames, true, 1};
    }
    void await_resume() const noexcept {}
};

// Resumes after this frame has rendered.
struct EndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(RoutineCoroutine h) const noexcept {
        h.promise().wait = {detail::WaitKind::EndOfFrame};
    }
    void await_resume() const noexcept {}
};

// Resumes on the n-th frame from now; n <= 0 does not wait.
struct Frames {
    int count;
    explicit Frames(int n) : count(n) {}
    bool await_ready() const noexcept { return count <= 0; }
    void await_suspend(RoutineCoroutine h) const noexcept {
        h.promise().wait = {detail::WaitKind::Frames, true, count};
    }
    void await_resume() const noexcept {}
};

// Scaled game time.
struct Seconds {
    double seconds;
    explicit Seconds(double s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(RoutineCoroutine h) const noexcept;
    void await_resume() const noexcept {}
};

// Real time as measured by the loop.
struct SecondsRealtime {
    double seconds;
    explicit SecondsRealtime(double s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(RoutineCoroutine h) const noexcept;
    void await_resume() const noexcept {}
};

// Waits at least one tick, then until the predicate holds (checked once per tick).
template <class F>
struct Until {
    F pred;
    explicit Until(F f) : pred(std::move(f)) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(RoutineCoroutine h) noexcept {
        h.promise().wait = {detail::WaitKind::Predicate, true, 0, 0.0, &detail::CallPredicate<F>, &pred};
    }
    void await_resume() const noexcept {}
};
template <class F>
Until(F) -> Until<F>;

// Waits at least one tick, then while the predicate holds.
template <class F>
struct While {
    F pred;
    explicit While(F f) : pred(std::move(f)) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(RoutineCoroutine h) noexcept {
        h.promise().wait = {detail::WaitKind::Predicate, false, 0, 0.0, &detail::CallPredicate<F>, &pred};
    }
    void await_resume() const noexcept {}
};
template <class F>
While(F) -> While<F>;

// co_await on a Routine: its first step runs at once (unless it was already stepped), then the
// awaiting routine waits until it is done. Its exception is rethrown in the awaiting routine.
class RoutineAwaiter {
public:
    explicit RoutineAwaiter(Routine&& owned) : owned_(std::move(owned)), child_(&owned_) {}
    explicit RoutineAwaiter(Routine& borrowed) : child_(&borrowed) {}
    RoutineAwaiter(RoutineAwaiter&& other) noexcept;
    bool await_ready();
    void await_suspend(RoutineCoroutine h) noexcept {
        h.promise().wait = {detail::WaitKind::Child, true, 0, 0.0, nullptr, nullptr, child_};
    }
    void await_resume();

private:
    Routine owned_;
    Routine* child_;
};

inline RoutineAwaiter operator co_await(Routine&& r) { return RoutineAwaiter(std::move(r)); }
inline RoutineAwaiter operator co_await(Routine& r) { return RoutineAwaiter(r); }

// Runs inner to its end one step per frame whatever it waits for: a routine that waits on another
// this way is not held up by that one's waits (co_await on a Routine honours them instead).
Routine StepEachFrame(Routine inner);

// Identifies a started routine; 0 is "none".
struct RoutineHandle {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const RoutineHandle&) const = default;
};

// The running routines of one scene, each owned by a component. Resumed in start order.
class RoutineScheduler {
public:
    RoutineScheduler() = default;
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;
    ~RoutineScheduler();

    // Runs the first step now. A routine that fails in it is logged and not kept.
    RoutineHandle Start(Component* owner, Routine routine);
    void Stop(RoutineHandle handle);
    void StopAll(const Component* owner);
    bool IsRunning(RoutineHandle handle) const;
    std::size_t RunningCount() const;

    // One tick of every routine waiting for the frame (after Update) or for the end of the frame.
    // Routines started earlier in the same frame are not ticked by the frame phase.
    void ResumeFrame();
    void ResumeEndOfFrame();

    // Destroys the frames of stopped and finished routines; a no-op while a routine runs.
    void Compact();
    // Stops and destroys everything.
    void Clear();

private:
    struct Entry {
        std::uint64_t id;
        Component* owner;
        Routine routine;
        std::int64_t startFrame;
        bool stopped = false;
    };
    void Resume(bool endOfFrame);
    void TickEntry(Entry& entry);

    std::vector<std::unique_ptr<Entry>> entries_;
    std::vector<std::unique_ptr<Entry>> dead_;
    std::uint64_t nextId_ = 1;
    int depth_ = 0;
};

} // namespace engine
