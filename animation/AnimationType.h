#pragma once
// The animation kinds. The names are part of animator state names and the values of stored data.
namespace qv {

enum class AnimationType : int {
    NoAnimation = 0,
    Dialogue = 1,
    Interaction = 2,
    Locomotion = 3,
    Idle = 4,
    Sound = 5,
    CCAnimation = 6,
    Null = 7,
    Listen = 8,
    Extras = 9,
};

} // namespace qv
