#pragma once
#include "host/ScreenData.h"

namespace qv {

// A display-size provider of one platform.
class INativeScreenSize {
public:
    virtual ~INativeScreenSize() = default;
    virtual ScreenData GetSize(bool forceNative) = 0;
};

} // namespace qv
