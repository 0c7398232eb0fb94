#pragma once
// The touches of one finger, from its Began to its Ended or Canceled (or a time-out).
#include "host/events/IUIEventInputHandler.h"

#include <cstdint>
#include <vector>

namespace qv {

struct TouchGroup {
    static constexpr float TOUCHGROUP_TIMEOUT = 5.0f;

    std::int32_t Identifier = 0;
    bool Ended = false;
    std::vector<QuorvaneInputEvent> Touches;
    float lastTouch = 0.0f;

    // Also stamps the time of the touch.
    void AddTouch(const QuorvaneInputEvent& touch, float now) {
        Touches.push_back(touch);
        lastTouch = now;
    }
};

} // namespace qv
