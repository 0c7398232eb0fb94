/*
 * Passes a touch from the kit's callback to the queue, with y flipped against the display height
 * in pixels. The kit calls a plain static function, so the current handler is found through an
 * atomic pointer; without one the touch is dropped. The queue is not owned and has to outlive its
 * use here.
 */
#include "host/events/UITouchEventInputHandler.h"

#include "host/screen/NativeScreenUtils.h"
#include "host/events/UIEventQueue.h"

#include "viewkit/ViewKit.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>

namespace qv {

namespace {
std::atomic<UITouchEventInputHandler*> gInstance{nullptr};
}

UITouchEventInputHandler::UITouchEventInputHandler(UIEventQueue* queue) : queue_(queue) {
    // Set before the callback is registered, so that the first touch already finds a handler.
    gInstance.store(this);
    viewkit::ViewKit::SetTouchEventCallback(&UITouchEventInputHandler::TouchEvent);
}

UITouchEventInputHandler::~UITouchEventInputHandler() {
    UITouchEventInputHandler* self = this;
    // If a newer handler has taken over, the callback stays registered, since it now serves that
    // one.
    if (gInstance.compare_exchange_strong(self, nullptr)) viewkit::ViewKit::SetTouchEventCallback(nullptr);
}

UITouchEventInputHandler* UITouchEventInputHandler::Instance() { return gInstance.load(); }

void UITouchEventInputHandler::TouchEvent(const viewkit::TouchRecord* record) {
    if (!record) return;
    QuorvaneInputEvent event{record->identifier, record->phase, record->coordX, record->coordY};
    const ScreenData display = NativeScreenUtils::GetNativeDisplayData(false);
    const double pixelHeight = NativeScreenUtils::ConvertPointsToPixels(display).height;
    // Touches come from the page: y near the integer limits must not overflow the flip.
    const std::int64_t height = std::isfinite(pixelHeight) && std::fabs(pixelHeight) < 2147483648.0
                                    ? static_cast<std::int64_t>(pixelHeight)
                                    : 0;
    // With a height of 1920, y 300 becomes 1620; with the fallback height of 0 it becomes -300.
    event.CoordY = static_cast<std::int32_t>(std::clamp<std::int64_t>(height - event.CoordY,
                                                                      std::numeric_limits<std::int32_t>::min(),
                                                                      std::numeric_limits<std::int32_t>::max()));
    if (UITouchEventInputHandler* handler = gInstance.load()) handler->AddEvent(event);
}

void UITouchEventInputHandler::AddEvent(const QuorvaneInputEvent& event) {
    if (queue_) queue_->AddEvent(event);
}

} // namespace qv
