#pragma once
// Frames as the program runs them for the avatar kit's tests: one tick of the kit's routines, a
// little real time between, until the condition holds or the limit passes.
#include "avatarclient/requests/DovinaRoutineRunner.h"

#include <chrono>
#include <thread>

namespace qv::test {

template <class Done>
bool PumpUntil(Done done, std::chrono::milliseconds limit = std::chrono::seconds(15)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        DovinaRoutineRunner::Tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace qv::test
