// The main page's window as the display: its size, ratio and orientation as the page reports
// them reach the display data, the view object, "OrientationChanged", the engine's screen and
// the touches' y.
#include "UIHostTestSupport.h"

#include "host/screen/PageScreenSize.h"
#include "host/screen/ScreenPresenter.h"
#include "host/events/UIEventQueue.h"
#include "host/events/UITouchEventInputHandler.h"

#include "engine/Graphics.h"
#include "engine/Texture.h"

namespace qv {
namespace {

// Lets the fake page report its window and checks that the report becomes the display for the rest
// of the host. Report() sends a viewport message and runs frames; the tests then read the result
// from NativeScreenUtils, the view, the page's events, the engine's screen and the touch queue.
// Sizes are reported in points and multiplied by the ratio to give pixels. Provider, screen size
// and dpi are shared static state, so the order of set-up matters and some values are put back.
class PageScreen : public testing::KitScene {
protected:
    void SetUp() override {
        // Installed before the view is created, so that the view starts with this provider's 1280
        // pixels.
        NativeScreenUtils::SetProvider(std::make_unique<PageScreenSize>());
        view = scene.CreateObject("MainView")->AddComponent<MainView>();
        view->Init();
        view->CreateView("?q=1");
        for (int i = 0; i < 5 && !view->viewCreated; ++i) Frames(1);
        ASSERT_NE(view->GetView(), nullptr);
        page = std::make_unique<viewkit::FakePage>(kit);
        page->OpenAndUpdate(*view->GetView());
    }
    // The engine's screen size outlives the test, so it is put back for whatever runs next.
    void TearDown() override { engine::Graphics::SetScreenSize(1280, 720); }

    // Builds the same message a page would send. Three frames give it time to pass through to the
    // view and back to the page as an event.
    void Report(int width, int height, double ratio, const std::string& orientation) {
        page->SendRaw(engine::Json{{"type", "viewport"}, {"width", width}, {"height", height}, {"ratio", ratio},
                                   {"orientation", orientation}}.dump());
        Frames(3);
    }

    MainView* view = nullptr;
    std::unique_ptr<viewkit::FakePage> page;
};

TEST_F(PageScreen, BeforeAnyReportTheScreenIsLandscape1280By720) {
    const ScreenData d = NativeScreenUtils::GetNativeDisplayData(false);
    EXPECT_EQ(d.pixelWidth, 1280);
    EXPECT_EQ(d.pixelHeight, 720);
    EXPECT_EQ(MainView::CurrentDeviceOrientation(), DeviceOrientation::LandscapeLeft);
    EXPECT_EQ(view->currentWidth, 1280);
}

TEST_F(PageScreen, TheReportedWindowIsTheDisplay) {
    Report(390, 844, 2.5, "portrait-primary");
    const ScreenData d = NativeScreenUtils::GetNativeDisplayData(false);
    EXPECT_EQ(d.pointWidth, 390);
    EXPECT_EQ(d.pointHeight, 844);
    // 390 x 2.5 = 975 and 844 x 2.5 = 2110.
    EXPECT_EQ(d.pixelWidth, 975);
    EXPECT_EQ(d.pixelHeight, 2110);
    EXPECT_FLOAT_EQ(d.scaleFactor, 2.5f);
    // The view is sized in device pixels, and the turn is announced once.
    EXPECT_EQ(view->currentWidth, 975);
    EXPECT_EQ(view->currentHeight, 2110);
    EXPECT_EQ(view->GetUIViewWrapper()->Width, 975);
    ASSERT_EQ(page->EventsNamed("OrientationChanged").size(), 1u);
    EXPECT_EQ(page->EventsNamed("OrientationChanged")[0].args, engine::Json::array({"Portrait"}));

    Report(844, 390, 2.5, "landscape-secondary");
    // The page keeps its earlier events, so the count grows and the new one is at index 1.
    ASSERT_EQ(page->EventsNamed("OrientationChanged").size(), 2u);
    EXPECT_EQ(page->EventsNamed("OrientationChanged")[1].args, engine::Json::array({"LandscapeRight"}));
    // A new size in the same orientation resizes without an event.
    Report(900, 390, 2.5, "landscape-secondary");
    EXPECT_EQ(page->EventsNamed("OrientationChanged").size(), 2u);
    EXPECT_EQ(view->currentWidth, 2250);
}

TEST_F(PageScreen, TheEngineScreenAndTheDpiFollowTheWindow) {
    scene.CreateObject("Presenter")->AddComponent<ScreenPresenter>();
    Report(600, 900, 2.0, "portrait-primary");
    EXPECT_EQ(engine::Graphics::Screen().Width(), 1200);
    EXPECT_EQ(engine::Graphics::Screen().Height(), 1800);
    // Twice the base of 96, from the ratio of 2.0. The inches used below are measured along the
    // diagonal.
    EXPECT_FLOAT_EQ(MainView::ScreenDpi(), 192.0f);
    // 1200 x 1800 at 192 dpi is 11.3 inches across: a tablet.
    EXPECT_TRUE(MainView::IsTablet());
    Report(300, 500, 3.0, "portrait-primary");
    EXPECT_FALSE(MainView::IsTablet()) << "900 x 1500 at 288 dpi is 6.1 inches: a phone";
    // The dpi is static too and goes back to its base value.
    MainView::SetScreenDpi(96.0f);
}

TEST_F(PageScreen, TouchesCountFromTheBottomOfTheReportedWindow) {
    Report(400, 300, 2.0, "landscape-primary");
    auto* queue = scene.CreateObject("Queue")->AddComponent<UIEventQueue>();
    UITouchEventInputHandler handler(queue);
    queue->Initialize(false);
    page->Touch(1, viewkit::TouchPhase::Began, 10, 100);
    Frames(2);
    ASSERT_EQ(queue->TouchGroupCount(), 1);
    // The window is 300 x 2.0 = 600 pixels high, and the page's y of 100 runs down from the top,
    // so it becomes 500 from the bottom.
    EXPECT_EQ(queue->GetTouchGroup(0)->Touches.at(0).CoordY, 600 - 100);
}

TEST(PageScreenSize, OrientationTypes) {
    EXPECT_EQ(PageScreenSize::OrientationOfType("portrait-primary"), "Portrait");
    EXPECT_EQ(PageScreenSize::OrientationOfType("portrait-secondary"), "PortraitUpsideDown");
    EXPECT_EQ(PageScreenSize::OrientationOfType("landscape-primary"), "LandscapeLeft");
    EXPECT_EQ(PageScreenSize::OrientationOfType("landscape-secondary"), "LandscapeRight");
    // An unknown type gives an empty name instead of a guess.
    EXPECT_EQ(PageScreenSize::OrientationOfType("sideways"), "");
}

} // namespace
} // namespace qv
