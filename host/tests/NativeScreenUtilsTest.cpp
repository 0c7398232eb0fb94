/*
 * Checks that screen data comes from the installed provider, or from the desktop one when none is
 * set, and how that data becomes a pixel rectangle.
 */
#include "host/screen/DesktopScreenSize.h"
#include "host/screen/NativeScreenUtils.h"

#include <gtest/gtest.h>

using qv::NativeScreenUtils;
using qv::ScreenData;

namespace {

// The two answers differ in every field, so a test can see which value of forceNative reached the
// provider.
struct FixedScreen : qv::INativeScreenSize {
    ScreenData GetSize(bool forceNative) override {
        return forceNative ? ScreenData{100, 50, 200, 100, 2.0f} : ScreenData{10, 5, 10, 5, 1.0f};
    }
};

} // namespace

TEST(NativeScreenUtils, DesktopProviderReportsTheEngineScreenOnePixelPerPoint) {
    NativeScreenUtils::SetProvider(nullptr);
    qv::DesktopScreenSize::SetScreenSizeSource([] { return std::pair{1280, 720}; });
    for (bool force : {false, true}) {
        ScreenData d = NativeScreenUtils::GetNativeDisplayData(force);
        EXPECT_EQ(d.pointWidth, 1280);
        EXPECT_EQ(d.pointHeight, 720);
        EXPECT_EQ(d.pixelWidth, 1280);
        EXPECT_EQ(d.pixelHeight, 720);
        EXPECT_EQ(d.scaleFactor, 1.0f);
    }
    // Without a source the size is 0 instead of a stale value.
    qv::DesktopScreenSize::SetScreenSizeSource(nullptr);
    EXPECT_EQ(NativeScreenUtils::GetNativeDisplayData(false).pixelWidth, 0);
}

TEST(NativeScreenUtils, ProviderChoiceAndPointConversion) {
    NativeScreenUtils::SetProvider(std::make_unique<FixedScreen>());
    ScreenData d = NativeScreenUtils::GetNativeDisplayData(true);
    EXPECT_EQ(d.pixelWidth, 200);
    engine::Rect r = NativeScreenUtils::ConvertPointsToPixels(d);
    EXPECT_EQ(r.x, 0.0f);
    EXPECT_EQ(r.y, 0.0f);
    EXPECT_EQ(r.width, 200.0f);
    EXPECT_EQ(r.height, 100.0f);
    EXPECT_EQ(NativeScreenUtils::GetNativeDisplayData(false).pointWidth, 10);
    // The provider outlives the test, so the desktop default is put back for the next one.
    NativeScreenUtils::SetProvider(nullptr);
}
