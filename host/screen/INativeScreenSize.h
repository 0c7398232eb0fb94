#pragma once
#include "host/screen/ScreenData.h"

#include <string>

namespace qv {

// A display-size provider of one platform.
class INativeScreenSize {
public:
    virtual ~INativeScreenSize() = default;
    virtual ScreenData GetSize(bool forceNative) = 0;
    // The device orientation's name ("Portrait", "LandscapeLeft", ...) when the platform reports
    // one; empty when it does not (the orientation then follows the size).
    virtual std::string GetOrientation() { return {}; }
};

} // namespace qv
