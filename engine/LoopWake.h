#pragma once
// Wakes the frame loop from its wait for the next frame: what another thread finished is then
// taken up in a frame that runs at once, not in the one after the wait.
#include <chrono>

namespace engine {

class LoopWake {
public:
    // From any thread. A wake while no frame waits is kept for the next wait.
    static void Wake();
    // Waits until then or until a wake, whichever comes first; true when a wake ended it (the
    // wake is used up).
    static bool WaitUntil(std::chrono::steady_clock::time_point until);
};

} // namespace engine
