#pragma once
// The splash's progress bar on its canvas object: child 0 is the fill image, child 1 the percent
// text and child 2 the title text. The object sits at the middle of the screen's width, a share of
// its height above the bottom.
#include "host/splash/SplashScreen.h"

#include <string>

namespace engine {
class ImageWidget;
class Object;
class TextWidget;
} // namespace engine

namespace qv {

class ProgressBar {
public:
    static constexpr float HEIGHT_OFFSET = 0.15f;

    // Throws std::invalid_argument when the canvas lacks its three children or their widgets.
    ProgressBar(engine::Object* canvas, ScreenSizeSource screen);

    void SetTilte(const std::string& title);
    void UpdatePercent(float p) { percent = p; }
    void Draw();
    void Destroy();

    // 40 on a narrow screen down to 12 at 1920 pixels and wider.
    static int FontSizeFor(int screenWidth);
    // The percentage in whole numbers followed by "%"; 0 has no digits.
    static std::string PercentText(float percent);

    engine::Object* Canvas() const { return canvas_; }
    engine::ImageWidget* Fill() const { return fill_; }
    engine::TextWidget* PercentLabel() const { return percentText_; }
    engine::TextWidget* TitleLabel() const { return titleText_; }

    float percent = 0.0f;

private:
    void SetFontSizes(int screenWidth);

    engine::Object* canvas_;
    ScreenSizeSource screen_;
    engine::ImageWidget* fill_ = nullptr;
    engine::TextWidget* percentText_ = nullptr;
    engine::TextWidget* titleText_ = nullptr;
};

} // namespace qv
