#pragma once
// The splash drawn after every rendered frame until the page has started.
#include "engine/Color.h"
#include "engine/Image.h"

#include <functional>
#include <string>

namespace qv {

// The screen in pixels.
struct ScreenSize {
    int width = 0;
    int height = 0;
};
using ScreenSizeSource = std::function<ScreenSize()>;

class SplashScreen {
public:
    virtual ~SplashScreen() = default;
    virtual void GetProgresspercent_Content(float percent) = 0;
    virtual void GetProgresspercent_CCItem(float percent) = 0;
    virtual void GetProgresspercent_Copying(float percent) = 0;
    virtual void SetTitle(const std::string& title) = 0;
    virtual void Draw() = 0;
    virtual void Unload() = 0;

    // A vertical gradient, colour1 in row 0 (the bottom) to colour2 in the last row, both opaque.
    static void GenerateGradient(engine::Image& texture, const engine::Color& color1, const engine::Color& color2);
    // The display's pixel size.
    static ScreenSize DisplaySize();
};

} // namespace qv
