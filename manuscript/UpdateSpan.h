#pragma once
#include <cstdint>

namespace qv {

// The inclusive range of indexes an edit touched. When enabled, the re-initialisation after the
// edit recomputes the animation metadata of those indexes and resets their camera actions.
struct UpdateSpan {
    bool EnableSpan = false;
    std::int32_t StartIndex = 0;
    std::int32_t EndIndex = 0;
};

} // namespace qv
