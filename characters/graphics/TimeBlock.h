#pragma once
// A window of time; the creator's animation queue keeps fractions of an animation's length in it.
namespace qv {

struct TimeBlock {
    TimeBlock() = default;
    TimeBlock(float start, float stop) : Start(start), Stop(stop) {}

    float Start = 0.0f;
    float Stop = 0.0f;

    // Both ends included.
    bool Intersect(float time) const { return Start <= time && time <= Stop; }
};

} // namespace qv
