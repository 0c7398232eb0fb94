// One splash frame at full HD: the gradient, the logo, the bar and its texts; and text layout.
#include "host/platform/BuildSetting.h"
#include "host/splash/SimpleSplashScreen.h"

#include "engine/Font.h"
#include "engine/Log.h"
#include "engine/Scene.h"

#include <benchmark/benchmark.h>

namespace {

void BM_SplashDraw(benchmark::State& state) {
    engine::Log::SetConsoleLevel(engine::LogLevel::Error);
    engine::Scene scene;
    qv::BuildSetting setting;
    // The size callback pins the screen at 1920 x 1080, so the result does not depend on the
    // machine's display.
    auto splash = qv::SimpleSplashScreen::CreateSplashScreen(setting, scene, qv::RuntimePlatform::LinuxPlayer, false,
                                                             [] { return qv::ScreenSize{1920, 1080}; });
    splash->SetTitle("Initializing Character Creator...");
    float p = 0.0f;
    for (auto _ : state) {
        splash->GetProgresspercent_CCItem(p);
        // Progress changes before each Draw, so no two successive frames show the same bar. The
        // test comes before the step is added, so a value at or just above 1 is drawn once before
        // the bar returns to 0.
        p = p >= 1.0f ? 0.0f : p + 0.01f;
        splash->Draw();
        benchmark::DoNotOptimize(splash->Frame().Data());
    }
}
BENCHMARK(BM_SplashDraw)->Unit(benchmark::kMillisecond);

void BM_LayoutParagraph(benchmark::State& state) {
    auto font = engine::Font::Default();
    // Left-to-right Latin around a right-to-left Arabic phrase, so the layout has to deal with
    // changes of direction within one paragraph.
    const std::string text = "The quick brown fox jumps over the lazy dog. \u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645. "
                             "Pack my box with five dozen liquor jugs.";
    for (auto _ : state) benchmark::DoNotOptimize(font->Layout(text, 32, 400.0f));
}
BENCHMARK(BM_LayoutParagraph)->Unit(benchmark::kMicrosecond);

} // namespace
