/*
 * Paints a vertical colour ramp into an image the caller has already sized, and reads the
 * display's size in pixels.
 */
#include "host/splash/SplashScreen.h"

#include "host/screen/NativeScreenUtils.h"


namespace qv {

void SplashScreen::GenerateGradient(engine::Image& texture, const engine::Color& color1, const engine::Color& color2) {
    engine::Color from = color1, to = color2;
    from.a = to.a = 1.0f;
    const int height = texture.Height();
    for (int y = 0; y < height; ++y) {
        // Dividing by height - 1 makes the last row exactly color2: five rows give 0, 0.25, 0.5,
        // 0.75 and 1. A single row takes color1 and avoids a division by zero.
        const float t = height > 1 ? static_cast<float>(y) / static_cast<float>(height - 1) : 0.0f;
        const engine::Color32 c(engine::Color::Lerp(from, to, t));
        engine::Color32* row = texture.Row(y);
        for (int x = 0; x < texture.Width(); ++x) row[x] = c;
    }
}

ScreenSize SplashScreen::DisplaySize() {
    const ScreenData data = NativeScreenUtils::GetNativeDisplayData(false);
    return {data.pixelWidth, data.pixelHeight};
}

} // namespace qv
