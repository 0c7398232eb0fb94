#pragma once
// The desktop provider: the engine's current screen size, one pixel per point.
#include "host/screen/INativeScreenSize.h"

#include <functional>
#include <utility>

namespace qv {

class DesktopScreenSize : public INativeScreenSize {
public:
    // Width and height of the engine's screen, in pixels.
    using ScreenSizeFn = std::function<std::pair<int, int>()>;

    // Where the engine's screen size comes from; the window layer installs it. Without one the
    // screen is 0 x 0.
    static void SetScreenSizeSource(ScreenSizeFn source);

    ScreenData GetSize(bool forceNative) override;
};

} // namespace qv
