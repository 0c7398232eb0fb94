#pragma once
// Receives the kit's pass-through touches in its native callback (on the kit's thread), turns y
// to count from the bottom of the display and hands them to the queue.
#include "host/events/IUIEventInputHandler.h"

namespace viewkit {
struct TouchRecord;
}

namespace qv {

class UIEventQueue;

class UITouchEventInputHandler : public IUIEventInputHandler {
public:
    // Becomes the instance and registers the callback with the kit.
    explicit UITouchEventInputHandler(UIEventQueue* queue);
    ~UITouchEventInputHandler() override;

    static UITouchEventInputHandler* Instance();
    static void TouchEvent(const viewkit::TouchRecord* record);

    void AddEvent(const QuorvaneInputEvent& event) override;

private:
    UIEventQueue* queue_;
};

} // namespace qv
