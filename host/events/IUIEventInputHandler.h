#pragma once
// A touch that reached the application through the page, and what takes such touches in.
#include <cstdint>

namespace qv {

enum class TouchPhase : std::int32_t { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Canceled = 4 };

// The native touch record: 16 bytes. CoordY arrives from the top and is stored from the bottom.
struct QuorvaneInputEvent {
    std::int32_t Identifier = 0;
    std::int32_t Phase = 0;
    std::int32_t CoordX = 0;
    std::int32_t CoordY = 0;
    bool operator==(const QuorvaneInputEvent&) const = default;
};
static_assert(sizeof(QuorvaneInputEvent) == 16, "touch records are 16 bytes");

class IUIEventInputHandler {
public:
    virtual ~IUIEventInputHandler() = default;
    virtual void AddEvent(const QuorvaneInputEvent& event) = 0;
};

} // namespace qv
