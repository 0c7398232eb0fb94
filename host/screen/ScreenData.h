#pragma once
#include <cstdint>

namespace qv {

// The size of the display.
struct ScreenData {
    int32_t pointWidth = 0;
    int32_t pointHeight = 0;
    int32_t pixelWidth = 0;
    int32_t pixelHeight = 0;
    float scaleFactor = 1.0f;
};

} // namespace qv
