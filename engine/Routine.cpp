/*
 * Runs coroutines step by step: a suspended routine leaves its wait in its promise, and a tick
 * either finds that wait unfinished or resumes the coroutine up to its next suspension. A nested
 * routine is ticked through the one awaiting it. The scheduler ticks its entries in start order,
 * in one pass for the frame and another for its end, and Compact frees ended ones when depth_ is
 * zero. An exception stays in the promise until TakeError; stepping by hand rethrows it, the
 * scheduler logs it.
 */
#include "engine/Routine.h"

#include "engine/Log.h"
#include "engine/Time.h"

#include <algorithm>
#include <new>
#include <optional>
#include <string>

namespace engine {

namespace detail {
// Defined with Component; keeps this file free of the scene headers.
std::string DescribeOwner(const Component* owner);
} // namespace detail

namespace {

// Time waits resume on the frame that reaches their target, despite float steps summing short.
constexpr double TIME_EPSILON = 1e-5;

#if defined(__SANITIZE_ADDRESS__)
// Under AddressSanitizer frames go straight to the heap, since reusing pooled blocks would hide a
// use after free from it.
#define QV_ROUTINE_POOL 0
#else
#define QV_ROUTINE_POOL 1
#endif

#if QV_ROUTINE_POOL
constexpr std::size_t POOL_GRANULE = 64;
constexpr std::size_t POOL_CLASSES = 16; // frames up to 1 KiB
constexpr int POOL_KEEP = 128;           // blocks kept per class

// The link is stored inside the free block itself, so the lists need no memory of their own.
struct FreeBlock {
    FreeBlock* next;
};

struct FramePool {
    FreeBlock* heads[POOL_CLASSES] = {};
    int counts[POOL_CLASSES] = {};
    ~FramePool();
};

// Having no destructor, this flag can still be read after t_pool is destroyed, so frames freed
// late in thread exit go to the heap instead of a dead list.
thread_local bool t_poolGone = false;
thread_local FramePool t_pool;

FramePool::~FramePool() {
    for (auto& head : heads) {
        while (head) {
            FreeBlock* next = head->next;
            ::operator delete(head);
            head = next;
        }
    }
    t_poolGone = true;
}
#endif

std::string DescribeError(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown exception";
    }
}

} // namespace

void* Routine::promise_type::operator new(std::size_t size) {
#if QV_ROUTINE_POOL
    // Rounds up to 64-byte units, counted from zero: 64 bytes is class 0, 65 is class 1 and 1024
    // is class 15, the last one pooled.
    const std::size_t cls = (size + POOL_GRANULE - 1) / POOL_GRANULE - 1;
    if (cls < POOL_CLASSES && !t_poolGone) {
        if (FreeBlock* b = t_pool.heads[cls]) {
            t_pool.heads[cls] = b->next;
            --t_pool.counts[cls];
            return b;
        }
        // Allocates the full class size rather than the size asked for, so the block can later
        // serve any frame of its class.
        return ::operator new((cls + 1) * POOL_GRANULE);
    }
#endif
    return ::operator new(size);
}

void Routine::promise_type::operator delete(void* p, std::size_t size) noexcept {
#if QV_ROUTINE_POOL
    const std::size_t cls = (size + POOL_GRANULE - 1) / POOL_GRANULE - 1;
    if (cls < POOL_CLASSES) {
        // A block the pool does not take is freed with the unsized delete, because its real size
        // is the rounded one and not the size passed in.
        if (!t_poolGone && t_pool.counts[cls] < POOL_KEEP) {
            auto* b = static_cast<FreeBlock*>(p);
            b->next = t_pool.heads[cls];
            t_pool.heads[cls] = b;
            ++t_pool.counts[cls];
            return;
        }
        ::operator delete(p);
        return;
    }
#endif
    ::operator delete(p, size);
}

Routine& Routine::operator=(Routine&& other) noexcept {
    if (this != &other) {
        if (h_) h_.destroy();
        h_ = std::exchange(other.h_, {});
    }
    return *this;
}

Routine::~Routine() {
    if (h_) h_.destroy();
}

namespace {

// The answer of a step that cannot be taken: false for a routine that ended, true (logged) for one
// that is running now; none when it can be stepped.
std::optional<bool> RefusedStep(const Routine::Handle& h) {
    if (!h || h.done()) return false;
    // Resuming a coroutine that is not suspended is undefined behaviour, so this is refused; the
    // answer is true because the routine has not ended.
    if (!h.promise().running) return std::nullopt;
    Log::Error("Routine stepped from inside itself");
    return true;
}

// Resumes past the routine's wait. True while it still runs.
bool Resume(const Routine::Handle& h) {
    Routine::promise_type& p = h.promise();
    // Cleared before resuming, because the coroutine stores its next wait while it runs and
    // clearing afterwards would lose it.
    p.wait = {};
    p.started = true;
    p.running = true;
    h.resume();
    p.running = false;
    return !h.done();
}

// A step by hand: an exception that ended the routine is rethrown, once.
bool RethrowWhenEnded(Routine& routine, bool running) {
    if (!running) {
        if (auto error = routine.TakeError()) std::rethrow_exception(error);
    }
    return running;
}

} // namespace

bool Routine::Tick() {
    if (const auto refused = RefusedStep(h_)) return *refused;
    detail::RoutineWait& w = h_.promise().wait;
    bool ready = true;
    switch (w.kind) {
    case detail::WaitKind::None:
    // Ready on any tick: it is the scheduler's Resume that holds such a routine back until the
    // end-of-frame pass.
    case detail::WaitKind::EndOfFrame:
        break;
    case detail::WaitKind::Frames:
        // This tick counts as one of the frames: a wait of 3 goes to 2, 1, 0 and resumes on the
        // third tick.
        ready = --w.frames <= 0;
        break;
    case detail::WaitKind::Seconds:
        ready = Time::TimeSinceStart() + TIME_EPSILON >= w.until;
        break;
    case detail::WaitKind::Realtime:
        ready = Time::RealtimeSinceStartup() + TIME_EPSILON >= w.until;
        break;
    case detail::WaitKind::Predicate:
        // The expected value is true for Until and false for While.
        ready = w.pred(w.context) == w.expect;
        break;
    case detail::WaitKind::Child:
        // When this tick ends the child, the awaiting routine goes on within the same tick. The
        // child's exception stays in it until await_resume takes it.
        ready = !w.child->Tick();
        break;
    }
    if (!ready) return true;
    return Resume(h_);
}

bool Routine::AdvanceTick() {
    if (const auto refused = RefusedStep(h_)) return *refused;
    const detail::RoutineWait& w = h_.promise().wait;
    // An unfinished child is the one thing that holds this routine back; resuming now would go
    // past the co_await with the child midway.
    if (w.kind == detail::WaitKind::Child && w.child->AdvanceTick()) return true;
    return Resume(h_);
}

bool Routine::Advance() { return RethrowWhenEnded(*this, AdvanceTick()); }

// Taking inner by value keeps it in this coroutine's frame, so destroying this routine destroys it
// too. Advance rethrows, so an exception in inner ends this routine as well.
Routine StepEachFrame(Routine inner) {
    while (inner.Advance()) co_await NextFrame{};
}

bool Routine::Step() { return RethrowWhenEnded(*this, Tick()); }

bool Routine::WaitsForEndOfFrame() const {
    const Routine* r = this;
    // Follows the chain of awaited children: a parent awaiting a child that awaits EndOfFrame
    // counts as waiting for it too, so both go on in that pass.
    while (r->h_ && !r->h_.done()) {
        const detail::RoutineWait& w = r->h_.promise().wait;
        if (w.kind == detail::WaitKind::EndOfFrame) return true;
        if (w.kind != detail::WaitKind::Child) return false;
        r = w.child;
    }
    return false;
}

std::exception_ptr Routine::TakeError() {
    if (!h_) return nullptr;
    return std::exchange(h_.promise().error, nullptr);
}

void Seconds::await_suspend(RoutineCoroutine h) const noexcept {
    // The target is fixed when the wait begins: 0.5 seconds at time 2.0 gives 2.5. Zero or less
    // still waits for the next tick.
    h.promise().wait = {detail::WaitKind::Seconds, true, 0, Time::TimeSinceStart() + seconds};
}

void SecondsRealtime::await_suspend(RoutineCoroutine h) const noexcept {
    h.promise().wait = {detail::WaitKind::Realtime, true, 0, Time::RealtimeSinceStartup() + seconds};
}

// An owning awaiter points at its own member, so after a move the pointer must be turned to the
// new object's member or it would dangle. A borrowed child keeps its address.
RoutineAwaiter::RoutineAwaiter(RoutineAwaiter&& other) noexcept
    : owned_(std::move(other.owned_)), child_(other.child_ == &other.owned_ ? &owned_ : other.child_) {}

bool RoutineAwaiter::await_ready() {
    // A child that ends in this first step makes the co_await go on without suspending.
    if (!child_->Started()) child_->Tick();
    return child_->Done();
}

void RoutineAwaiter::await_resume() {
    if (auto error = child_->TakeError()) std::rethrow_exception(error);
}

// --- scheduler ---

RoutineScheduler::~RoutineScheduler() { Clear(); }

RoutineHandle RoutineScheduler::Start(Component* owner, Routine routine) {
    if (!routine.Valid() || routine.Done()) return {};
    auto entry = std::make_unique<Entry>(Entry{nextId_++, owner, std::move(routine), Time::FrameCount()});
    Entry* raw = entry.get();
    entries_.push_back(std::move(entry));
    // The raised depth_ turns Compact into a no-op, so a routine that stops itself in its first
    // step does not lose its frame while running. The raw pointer survives growth of entries_, as
    // the vector holds only pointers.
    ++depth_;
    TickEntry(*raw);
    --depth_;
    // Read before Compact, which frees the entry if the routine has already ended; the caller then
    // gets a handle for which IsRunning is false.
    const RoutineHandle handle{raw->id};
    Compact();
    return handle;
}

void RoutineScheduler::Stop(RoutineHandle handle) {
    if (!handle) return;
    for (auto& e : entries_) {
        if (e->id == handle.id) {
            e->stopped = true;
            break;
        }
    }
    Compact();
}

void RoutineScheduler::StopAll(const Component* owner) {
    bool any = false;
    for (auto& e : entries_) {
        if (e->owner == owner && !e->stopped) {
            e->stopped = true;
            any = true;
        }
    }
    if (any) Compact();
}

bool RoutineScheduler::IsRunning(RoutineHandle handle) const {
    for (const auto& e : entries_) {
        if (e->id == handle.id) return !e->stopped && !e->routine.Done();
    }
    return false;
}

std::size_t RoutineScheduler::RunningCount() const {
    return static_cast<std::size_t>(std::count_if(entries_.begin(), entries_.end(), [](const auto& e) {
        return !e->stopped && !e->routine.Done();
    }));
}

void RoutineScheduler::ResumeFrame() { Resume(false); }
void RoutineScheduler::ResumeEndOfFrame() { Resume(true); }

void RoutineScheduler::Resume(bool endOfFrame) {
    const std::int64_t frame = Time::FrameCount();
    ++depth_;
    // Routines started during this pass are appended and wait for the next one.
    const std::size_t count = entries_.size();
    for (std::size_t i = 0; i < count; ++i) {
        Entry& e = *entries_[i];
        if (e.stopped || e.routine.Done()) continue;
        if (e.routine.WaitsForEndOfFrame() != endOfFrame) continue;
        // Start already took this frame's step; without the check a NextFrame wait would end in
        // the frame it began. The end-of-frame pass has no such limit.
        if (!endOfFrame && e.startFrame == frame) continue;
        TickEntry(e);
    }
    --depth_;
    Compact();
}

void RoutineScheduler::TickEntry(Entry& e) {
    try {
        if (e.routine.Tick()) return;
        if (auto error = e.routine.TakeError()) {
            Log::Error("Routine of " + detail::DescribeOwner(e.owner) + " ended by an exception: " +
                       DescribeError(error));
        }
    } catch (...) {
        // Reached when Tick itself throws, as when a wait's predicate does: that runs outside the
        // coroutine, so its promise never holds the error.
        Log::Error("Routine of " + detail::DescribeOwner(e.owner) + " ended by an exception: " +
                   DescribeError(std::current_exception()));
    }
    e.stopped = true;
}

void RoutineScheduler::Compact() {
    if (depth_ != 0) return;
    auto dead = [](const std::unique_ptr<Entry>& e) { return e->stopped || e->routine.Done(); };
    if (std::none_of(entries_.begin(), entries_.end(), dead)) return;
    // Frames are destroyed after the list is consistent again: their locals' destructors may
    // start or stop routines.
    std::vector<std::unique_ptr<Entry>> graveyard;
    graveyard.swap(dead_);
    // The stable partition keeps the survivors in start order.
    auto keep = std::stable_partition(entries_.begin(), entries_.end(),
                                      [&](const std::unique_ptr<Entry>& e) { return !dead(e); });
    for (auto it = keep; it != entries_.end(); ++it) graveyard.push_back(std::move(*it));
    entries_.erase(keep, entries_.end());
    // Keeps a Compact called by those destructors from running inside this one; the call at the
    // end then handles whatever they stopped, and recursion ends once nothing is dead.
    ++depth_;
    graveyard.clear();
    --depth_;
    dead_.swap(graveyard); // keeps the capacity
    dead_.clear();
    Compact();
}

void RoutineScheduler::Clear() {
    for (auto& e : entries_) e->stopped = true;
    const int saved = depth_;
    // Compact does nothing at a nonzero depth, so the depth is set aside for this call.
    depth_ = 0;
    Compact();
    depth_ = saved;
}

} // namespace engine
