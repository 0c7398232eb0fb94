#pragma once
// The one way back to the main thread: callbacks posted from any thread run at the start of the
// next frame, in the order posted.
#include <cstddef>
#include <functional>

namespace engine {

class MainThread {
public:
    static void Post(std::function<void()> fn);
    static bool IsMainThread();
    // Makes the calling thread the main thread (the loop does this when it is made).
    static void SetMainThread();
    // Runs what was queued before this call; callbacks posted meanwhile wait for the next drain.
    // Exceptions are logged. Returns how many ran. Called by the loop at the start of each frame.
    static std::size_t Drain();
    static std::size_t Pending();
    // Drops queued callbacks without running them.
    static void Clear();
};

} // namespace engine
