#pragma once
// Runs frames with a fixed delta, back to back: deterministic frame timing for tests and offline
// work. Real time, as the loop sees it, advances by the same delta.
#include "engine/Loop.h"

namespace engine {

class FrameStepper {
public:
    explicit FrameStepper(Loop& loop, float delta = 1.f / 30.f) : loop_(loop), delta_(delta) {}

    void Step(int frames = 1);
    float Delta() const { return delta_; }
    void SetDelta(float delta) { delta_ = delta; }

private:
    Loop& loop_;
    float delta_;
};

} // namespace engine
