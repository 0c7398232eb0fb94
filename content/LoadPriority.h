#pragma once
// The priority a load command carries and the kind of result it reports.
#include <cstdint>

namespace qv {

// Highest commands run before any Normal one starts.
enum class LoadPriority : std::int32_t {
    Normal = 0,
    Highest = 1,
};

enum class ContentLoadType : std::int32_t {
    None = 0,
    Invalid = 1,
    Bundle = 2,
    Cache = 3,
    Voice = 4,
    FacialAnimation = 5,
    AnimationData = 6,
    Animator = 7,
    Incomplete = 8,
    Language = 9,
    Video = 10,
    Plot = 11,
};

} // namespace qv
