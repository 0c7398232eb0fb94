#pragma once
#include <cstdint>

namespace qv {

// Content kind stored in a container's header. Values outside the list are kept as their number.
enum class QCFfileType : std::int32_t {
    None = 0,
    Actor = 1,
    Scene = 2,
    CCItem = 3,
    Avatar = 4,
    Music = 5,
    SoundEffect = 6,
    Animation = 7,
};

} // namespace qv
