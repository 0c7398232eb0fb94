#pragma once
// The pointer source over the page's pass-through touches (the UI touch queue's touch groups).
#include "creator/IControlHandle.h"

namespace qv {

class UIEventQueue;

class InputController : public IControlHandle {
public:
    // Reads UIEventQueue::Instance() at every question.
    InputController() = default;
    // Reads the given queue (tests).
    explicit InputController(UIEventQueue* queue) : queue_(queue), fixedQueue_(true) {}

    // Record 0 of group 0 over the screen's pixel size; zero without one.
    engine::Vector3 Position() override;
    // A record of the first group began.
    bool Begin() override;
    // A record of the last group ended or was cancelled.
    bool End() override;

    // The screen's pixel size used for fractions (the display's, as the preview rectangle uses).
    static void ScreenPixels(float& width, float& height);

private:
    UIEventQueue* Queue() const;
    UIEventQueue* queue_ = nullptr;
    bool fixedQueue_ = false;
};

} // namespace qv
