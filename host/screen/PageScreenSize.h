#pragma once
// The desktop's screen is the browser window that shows the main page: its size in CSS pixels
// (points), its device pixel ratio (scale factor) and its orientation, as the page reports them to
// the view kit. Until a page has reported, a landscape 1280 x 720 at ratio 1.
#include "host/screen/INativeScreenSize.h"

#include <string>

namespace qv {

class PageScreenSize : public INativeScreenSize {
public:
    static constexpr int DEFAULT_WIDTH = 1280;
    static constexpr int DEFAULT_HEIGHT = 720;

    ScreenData GetSize(bool forceNative) override;
    std::string GetOrientation() override;

    // The device orientation named by a browser's screen orientation type ("landscape-primary",
    // ...); empty for a type it does not know.
    static std::string OrientationOfType(const std::string& type);
};

} // namespace qv
