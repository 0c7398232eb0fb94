#pragma once

namespace qv {

// The "id" of an instruction's "inTransition" or "outTransition".
enum class TransitionType {
    None = 0,
    FadeOutBlack = 1,
    FadeInBlack = 2,
    FadeOutWhite = 3,
    FadeInWhite = 4,
    FadeOutPixel = 5,
    FadeInPixel = 6,
    FadeOutBlur = 7,
    FadeInBlur = 8,
};

} // namespace qv
