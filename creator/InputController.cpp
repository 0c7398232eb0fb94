/*
 * Answers the stage's pointer questions straight from the touch queue, keeping no touch state of
 * its own. Each question looks at the queue afresh, and without a queue or a touch group the
 * answers are the zero position and false.
 */
#include "creator/InputController.h"

#include "host/events/UIEventQueue.h"
#include "host/screen/NativeScreenUtils.h"

namespace qv {

void InputController::ScreenPixels(float& width, float& height) {
    const ScreenData data = NativeScreenUtils::GetNativeDisplayData(true);
    width = static_cast<float>(data.pixelWidth);
    height = static_cast<float>(data.pixelHeight);
}

// The flag, not the pointer, decides: a null queue given to the constructor stays null and does
// not fall back to the shared one.
UIEventQueue* InputController::Queue() const { return fixedQueue_ ? queue_ : UIEventQueue::Instance(); }

engine::Vector3 InputController::Position() {
    UIEventQueue* queue = Queue();
    if (!queue || queue->TouchGroupCount() == 0) return engine::Vector3(0.0f, 0.0f, 0.0f);
    const TouchGroup* group = queue->GetTouchGroup(0);
    if (!group || group->Touches.empty()) return engine::Vector3(0.0f, 0.0f, 0.0f);
    float width = 0.0f, height = 0.0f;
    ScreenPixels(width, height);
    // Guards the divisions below. On a screen 1080 pixels wide, a touch at 540 gives 0.5.
    if (!(width > 0.0f) || !(height > 0.0f)) return engine::Vector3(0.0f, 0.0f, 0.0f);
    const QuorvaneInputEvent& touch = group->Touches.front();
    return engine::Vector3(static_cast<float>(touch.CoordX) / width, static_cast<float>(touch.CoordY) / height, 0.0f);
}

// Looks only at the first group, while End looks only at the last, so with several groups queued
// the two can answer from different ones.
bool InputController::Begin() {
    UIEventQueue* queue = Queue();
    if (!queue || queue->TouchGroupCount() == 0) return false;
    const TouchGroup* group = queue->GetTouchGroup(0);
    if (!group) return false;
    for (const QuorvaneInputEvent& touch : group->Touches) {
        if (touch.Phase == static_cast<std::int32_t>(TouchPhase::Began)) return true;
    }
    return false;
}

bool InputController::End() {
    UIEventQueue* queue = Queue();
    if (!queue || queue->TouchGroupCount() == 0) return false;
    const TouchGroup* group = queue->GetTouchGroup(static_cast<int>(queue->TouchGroupCount()) - 1);
    if (!group) return false;
    for (const QuorvaneInputEvent& touch : group->Touches) {
        if (touch.Phase == static_cast<std::int32_t>(TouchPhase::Ended) ||
            touch.Phase == static_cast<std::int32_t>(TouchPhase::Canceled)) {
            return true;
        }
    }
    return false;
}

} // namespace qv
