/*
 * Receives touches through a static callback, turns their vertical axis round and passes them to
 * the event queue. The newest handler is the one that gets them.
 */
#include "host/UITouchEventInputHandler.h"

#include "host/NativeScreenUtils.h"
#include "host/UIEventQueue.h"

#include "viewkit/ViewKit.h"

#include <atomic>

namespace qv {

namespace {
std::atomic<UITouchEventInputHandler*> gInstance{nullptr};
}

UITouchEventInputHandler::UITouchEventInputHandler(UIEventQueue* queue) : queue_(queue) {
    gInstance.store(this);
    viewkit::ViewKit::SetTouchEventCallback(&UITouchEventInputHandler::TouchEvent);
}

UITouchEventInputHandler::~UITouchEventInputHandler() {
    UITouchEventInputHandler* self = this;
    // Unregisters only if this is still the current handler. The exchange overwrites its expected
    // value on failure, so it needs a local copy of this.
    if (gInstance.compare_exchange_strong(self, nullptr)) viewkit::ViewKit::SetTouchEventCallback(nullptr);
}

UITouchEventInputHandler* UITouchEventInputHandler::Instance() { return gInstance.load(); }

void UITouchEventInputHandler::TouchEvent(const viewkit::TouchRecord* record) {
    if (!record) return;
    QuorvaneInputEvent event{record->identifier, record->phase, record->coordX, record->coordY};
    const ScreenData display = NativeScreenUtils::GetNativeDisplayData(false);
    const int pixelHeight = static_cast<int>(NativeScreenUtils::ConvertPointsToPixels(display).height);
    // Measures from the opposite edge: with a height of 2000 pixels, 300 becomes 1700.
    event.CoordY = pixelHeight - event.CoordY;
    if (UITouchEventInputHandler* handler = gInstance.load()) handler->AddEvent(event);
}

void UITouchEventInputHandler::AddEvent(const QuorvaneInputEvent& event) {
    if (queue_) queue_->AddEvent(event);
}

} // namespace qv
