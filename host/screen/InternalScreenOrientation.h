#pragma once

namespace qv {

// The orientations the page names.
enum class InternalScreenOrientation {
    Unknown = 0,
    Portrait = 1,
    LandscapeLeft = 2,
    LandscapeRight = 3,
    AutoRotation = 4,
};

} // namespace qv
