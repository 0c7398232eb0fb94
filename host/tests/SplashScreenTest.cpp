// The splash: its configuration, the progress of content and creator loading, the bar's texts,
// the logo's size, the rendered picture, removal, and its use by start-up.
#include "UIHostTestSupport.h"

#include "host/splash/ProgressBar.h"
#include "host/splash/SimpleSplashScreen.h"
#include "host/splash/SplashConfiguration.h"

#include "engine/Canvas.h"
#include "engine/ImageWidget.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/PngCodec.h"
#include "engine/Resources.h"
#include "engine/Scene.h"
#include "engine/TextWidget.h"
#include "engine/Texture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>

namespace qv {
namespace {

// Checks the splash from its configuration text to the pixels of the finished picture. Parsed
// settings become a SplashLook, the look and a scene's widgets make a SimpleSplashScreen, and
// Draw() renders it with a ProgressBar into an image that the tests sample. SplashTest works on a
// bare scene with fixture resources, while SplashStartUp goes through a started host. Progress and
// title changes are checked after a Draw(), and the screen size is asked for through a callback,
// so a test can change it between two draws. Picture rows count from the bottom.
engine::Color Rgb(int r, int g, int b) { return {r / 255.0f, g / 255.0f, b / 255.0f, 1.0f}; }

// Counts the error entries that carry the configuration's tag; each comparison adds 0 or 1, so
// errors from elsewhere are not counted.
int Reports(const engine::LogCapture& log) {
    int n = 0;
    for (const auto& text : log.Texts(engine::LogLevel::Error)) n += text.find("[SplashConfiguration]") != std::string::npos;
    return n;
}

// Floats are compared exactly, without a tolerance, so a parsed 0.3 has to come out as 0.3f.
bool SameLook(const SplashLook& a, const SplashLook& b) {
    return a.color01 == b.color01 && a.color02 == b.color02 && a.mipmapBias == b.mipmapBias && a.size == b.size &&
           a.logoSprite == b.logoSprite;
}

std::string Describe(const SplashLook& l) {
    return "(" + std::to_string(l.color01.r) + "," + std::to_string(l.color01.g) + "," + std::to_string(l.color01.b) + ") (" +
           std::to_string(l.color02.r) + "," + std::to_string(l.color02.g) + "," + std::to_string(l.color02.b) +
           ") bias " + std::to_string(l.mipmapBias) + " size " + std::to_string(l.size) + " sprite '" + l.logoSprite + "'";
}

TEST(SplashConfigurationTest, ParsesThePlatformsObjectAndFallsBackWithAReport) {
    const std::string desktop =
        R"("Desktop": {"Color01": [255, 0, 51], "Color02": [0, 102, 255], "default": {"mipmapBias": -0.5, "size": 0.3}, "1x": "Logos/Desk"})";
    // Ends in the middle of the logo's path, so that each platform below can add its own ending:
    // "Logos/" and "Droid" give "Logos/Droid". Phone and tablet have their own bias and size but
    // share the colours and the logo.
    const std::string mobile =
        R"("Color01": [10, 20, 30], "Color02": [40, 50, 60], "phone": {"mipmapBias": 1, "size": 0.5}, "tablet": {"mipmapBias": 2, "size": 0.25}, "2x": "Logos/)";
    const std::string full = "{" + desktop + R"(, "Android": {)" + mobile + R"(Droid"}, "iOS": {)" + mobile + R"(Phone"}})";
    const SplashLook defaults;
    const SplashLook desk{Rgb(255, 0, 51), Rgb(0, 102, 255), -0.5f, 0.3f, "Logos/Desk"};
    SplashLook droidPhone{Rgb(10, 20, 30), Rgb(40, 50, 60), 1.0f, 0.5f, "Logos/Droid"};
    SplashLook droidTablet = droidPhone;
    droidTablet.mipmapBias = 2.0f;
    droidTablet.size = 0.25f;
    SplashLook iosPhone = droidPhone;
    iosPhone.logoSprite = "Logos/Phone";
    // A colour that can't be used falls back to blue alone, and the rest of the look is kept.
    SplashLook badFirstColour = desk;
    badFirstColour.color01 = engine::Color::Blue();
    // A size that is not a number becomes 0, again without touching the other values.
    SplashLook noSize = desk;
    noSize.size = 0.0f;

    struct Case {
        const char* name;
        std::string text;
        RuntimePlatform platform;
        bool tablet;
        SplashLook expected;
        bool reported;
    };
    // Text that is broken as a whole, or lacks a usable object for the platform, gives the full
    // defaults. A single bad value replaces only itself. The Linux row asks for a tablet and still
    // gets the desktop look.
    const Case cases[] = {
        {"desktop", full, RuntimePlatform::WindowsPlayer, false, desk, false},
        {"linux is a desktop", full, RuntimePlatform::LinuxPlayer, true, desk, false},
        {"android phone", full, RuntimePlatform::Android, false, droidPhone, false},
        {"android tablet", full, RuntimePlatform::Android, true, droidTablet, false},
        {"ios", full, RuntimePlatform::IPhonePlayer, false, iosPhone, false},
        {"broken json", "{\"Desktop\": {", RuntimePlatform::OSXPlayer, false, defaults, true},
        {"empty text", "", RuntimePlatform::OSXPlayer, false, defaults, true},
        {"not an object", "[1, 2]", RuntimePlatform::OSXPlayer, false, defaults, true},
        {"no platform object", "{\"Android\": {}}", RuntimePlatform::OSXEditor, false, defaults, true},
        {"platform not an object", "{\"Desktop\": 3}", RuntimePlatform::OSXEditor, false, defaults, true},
        {"colour out of range",
         R"({"Desktop": {"Color01": [0, 0, 300], "Color02": [0, 102, 255], "default": {"mipmapBias": -0.5, "size": 0.3}, "1x": "Logos/Desk"}})",
         RuntimePlatform::WindowsEditor, false, badFirstColour, true},
        {"colour of two",
         R"({"Desktop": {"Color01": [1, 2], "Color02": [0, 102, 255], "default": {"mipmapBias": -0.5, "size": 0.3}, "1x": "Logos/Desk"}})",
         RuntimePlatform::WindowsEditor, false, badFirstColour, true},
        {"colour of fractions",
         R"({"Desktop": {"Color01": [0.5, 1, 1], "Color02": [0, 102, 255], "default": {"mipmapBias": -0.5, "size": 0.3}, "1x": "Logos/Desk"}})",
         RuntimePlatform::WindowsEditor, false, badFirstColour, true},
        {"size as text",
         R"({"Desktop": {"Color01": [255, 0, 51], "Color02": [0, 102, 255], "default": {"mipmapBias": -0.5, "size": "big"}, "1x": "Logos/Desk"}})",
         RuntimePlatform::WindowsPlayer, false, noSize, true},
        {"no logo",
         R"({"Desktop": {"Color01": [255, 0, 51], "Color02": [0, 102, 255], "default": {"mipmapBias": -0.5, "size": 0.3}}})",
         RuntimePlatform::WindowsPlayer, false, SplashLook{desk.color01, desk.color02, -0.5f, 0.3f, ""}, true},
    };
    for (const Case& c : cases) {
        // A new capture for each case, so reports from one row can't count for the next.
        engine::LogCapture log;
        const SplashLook look = SplashConfiguration::Parse(c.text, c.platform, c.tablet);
        EXPECT_TRUE(SameLook(look, c.expected)) << c.name << ": " << Describe(look) << " want " << Describe(c.expected);
        // Asks only whether something was reported, not how often.
        EXPECT_EQ(Reports(log) > 0, c.reported) << c.name;
    }
}

TEST(SplashConfigurationTest, TheSettingsFolderHoldsTheConfigurationAndTheShippedOneIsComplete) {
    // A path ending in a slash is a folder and gets the configuration's name added; any other path
    // is used as it stands.
    EXPECT_EQ(SplashConfiguration::ResourcePath("ImageResources/Consumer/"), "ImageResources/Consumer/SplashConfiguration");
    EXPECT_EQ(SplashConfiguration::ResourcePath("Splash/Look"), "Splash/Look");

    engine::LogCapture log;
    const BuildSetting setting; // the default path, in the built-in resources
    for (auto [platform, tablet] : {std::pair{RuntimePlatform::LinuxPlayer, false}, {RuntimePlatform::Android, false},
                                    {RuntimePlatform::Android, true}, {RuntimePlatform::IPhonePlayer, true}}) {
        const SplashLook look = SplashConfiguration::Load(setting, platform, tablet);
        EXPECT_GT(look.size, 0.0f);
        // Equal colours would make the gradient a flat area.
        EXPECT_NE(look.color01, look.color02);
        const auto sprite = SimpleSplashScreen::LoadSprite(look.logoSprite);
        ASSERT_NE(sprite, nullptr) << look.logoSprite;
        EXPECT_EQ(sprite->Width(), sprite->Height());
    }
    EXPECT_EQ(Reports(log), 0);

    BuildSetting elsewhere;
    elsewhere.ImageResourcesPath = "ImageResources/Nowhere/";
    const SplashLook look = SplashConfiguration::Load(elsewhere, RuntimePlatform::LinuxPlayer, false);
    EXPECT_TRUE(SameLook(look, SplashLook{}));
    // The same capture had no reports up to here, so the missing configuration accounts for
    // exactly one.
    EXPECT_EQ(Reports(log), 1);
}

TEST(ProgressBarTest, FontSizeFollowsTheScreenWidth) {
    // The sizes lie on a line from 40 at width 0 down to 12 at 1920, cut to whole numbers, and
    // stay at 12 beyond that. For 1000 this is 40 - 28 x 1000 / 1920 = 25.4, so 25.
    const std::pair<int, int> cases[] = {{1920, 12}, {3840, 12}, {960, 26}, {480, 33}, {0, 40}, {1919, 12}, {1000, 25}};
    for (auto [width, size] : cases) EXPECT_EQ(ProgressBar::FontSizeFor(width), size) << width;
}

TEST(ProgressBarTest, PercentTextIsWholeNumbersWithoutLeadingZeros) {
    // Rounded to the nearest whole percent, with halves going up: 0.625 is 62.5 and becomes 63. A
    // result of zero leaves no digit at all, only the sign.
    const std::pair<float, const char*> cases[] = {{0.0f, "%"},    {0.004f, "%"},     {0.005f, "1%"},  {0.25f, "25%"},
                                                   {0.625f, "63%"}, {0.999f, "100%"}, {1.0f, "100%"}, {0.07f, "7%"}};
    for (auto [p, text] : cases) EXPECT_EQ(ProgressBar::PercentText(p), text) << p;
}

class SplashTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The resource root is global, so the old one is kept here and restored in TearDown.
        previousRoot = engine::Resources::Root();
        engine::Resources::SetRoot(QV_TEST_FIXTURES "/splash");
        setting.ImageResourcesPath = "ImageResources/Test/";
    }
    void TearDown() override { engine::Resources::SetRoot(previousRoot); }

    std::unique_ptr<SimpleSplashScreen> Create(RuntimePlatform platform = RuntimePlatform::LinuxPlayer) {
        // The callback reads screen each time it is asked, so a test that assigns a new size sees
        // it at the next Draw(). It holds the fixture's address, so the splash must not outlive
        // the fixture.
        return SimpleSplashScreen::CreateSplashScreen(setting, scene, platform, false, [this] { return screen; });
    }
    // Works only once the splash objects are in the scene, as the result of Find is not checked.
    // Passing true also finds objects that are switched off.
    engine::Canvas& CanvasOf() { return *scene.Find("SplashCanvas", true)->GetComponent<engine::Canvas>(); }
    // Gives the widget's place in pixels for the current value of screen, to be compared directly
    // with the frame.
    engine::Rect RectOf(const char* name) {
        return CanvasOf().WidgetRect(*scene.Find(name, true)->GetComponent<engine::Widget>(),
                                     {static_cast<float>(screen.width), static_cast<float>(screen.height)});
    }

    std::filesystem::path previousRoot;
    BuildSetting setting;
    engine::Scene scene;
    ScreenSize screen{1280, 720};
};

TEST_F(SplashTest, ProgressCombinesContentAndCreatorLoading) {
    auto splash = Create();
    ProgressBar* bar = splash->GetProgressBar();
    ASSERT_NE(bar, nullptr);
    struct Step {
        const char* what;
        float value;
        float percent;
        const char* percentText;
        const char* title; // after drawing
    };
    // Content loading fills the first quarter and creator loading the other three: content 0.5
    // gives 0.5 x 0.25 = 0.125, and creator 0.5 gives 0.25 + 0.5 x 0.75 = 0.625. Copying sets the
    // bar directly, so it can move back from 1.0 to 0.4. The rows build on one another and must
    // stay in this order.
    const Step steps[] = {
        {"start", 0.0f, 0.0f, "%", "Initializing Manuscript Editor..."},
        {"content", 0.5f, 0.125f, "13%", "Initializing Manuscript Editor..."},
        {"content", 1.0f, 0.25f, "25%", "Initializing Manuscript Editor..."},
        {"creator", 0.0f, 0.25f, "25%", "Initializing Character Creator..."},
        {"creator", 0.5f, 0.625f, "63%", "Initializing Character Creator..."},
        {"creator", 1.0f, 1.0f, "100%", "Done."},
        {"copying", 0.4f, 0.4f, "40%", "Copying Data ..."},
    };
    for (const Step& s : steps) {
        const std::string what = s.what;
        // The title is set before the progress in each step. At creator 1.0 the drawn title is
        // "Done." even though another one was just set.
        if (what == "start" || what == "content") splash->SetTitle("Initializing Manuscript Editor...");
        if (what == "creator") splash->SetTitle("Initializing Character Creator...");
        if (what == "copying") splash->SetTitle("Copying Data ...");
        if (what == "content") splash->GetProgresspercent_Content(s.value);
        if (what == "creator") splash->GetProgresspercent_CCItem(s.value);
        if (what == "copying") splash->GetProgresspercent_Copying(s.value);
        EXPECT_FLOAT_EQ(bar->percent, s.percent) << what << " " << s.value;
        splash->Draw();
        EXPECT_FLOAT_EQ(bar->Fill()->FillAmount(), s.percent);
        EXPECT_EQ(bar->PercentLabel()->Text(), s.percentText);
        EXPECT_EQ(bar->TitleLabel()->Text(), s.title) << what << " " << s.value;
    }
    EXPECT_EQ(bar->TitleLabel()->FontSize(), 21);
    EXPECT_EQ(bar->PercentLabel()->FontSize(), 21);
    const engine::Vector3 at = bar->Canvas()->GetTransform().LocalPosition();
    // Half of 1280 across, and 15 % of 720 up.
    EXPECT_FLOAT_EQ(at.x, 640.0f);
    EXPECT_FLOAT_EQ(at.y, 108.0f);

    // An odd width shows the cutting to whole numbers: the font size comes to 25.99 and is drawn
    // as 25, and half of 961 is placed at 480.
    screen = {961, 500};
    splash->Draw();
    EXPECT_EQ(bar->TitleLabel()->FontSize(), 25);
    EXPECT_FLOAT_EQ(bar->Canvas()->GetTransform().LocalPosition().x, 480.0f) << "half the width in whole pixels";
    EXPECT_FLOAT_EQ(bar->Canvas()->GetTransform().LocalPosition().y, 75.0f);
}

TEST_F(SplashTest, WithoutProgressTitlesAndProgressAreIgnored) {
    // Has to be changed before Create(), which decides there whether a bar is made.
    setting.ShowProgressOnSplash = false;
    // Put into the scene beforehand so that creating the splash can be seen to switch it off.
    engine::Object* brand = scene.CreateObject("QuorvaneLogo");
    auto splash = Create();
    EXPECT_EQ(splash->GetProgressBar(), nullptr);
    EXPECT_FALSE(scene.Find("SplashScreenUI", true)->ActiveSelf());
    EXPECT_FALSE(brand->ActiveSelf());
    // Taken from the scene because there is no bar to ask. Its text must stay empty through all
    // the calls that follow.
    auto* title = scene.Find("ProgressTitle", true)->GetComponent<engine::TextWidget>();
    splash->SetTitle("Initializing UI...");
    splash->GetProgresspercent_Content(1.0f);
    splash->GetProgresspercent_CCItem(1.0f);
    splash->GetProgresspercent_Copying(1.0f);
    splash->Draw();
    EXPECT_EQ(title->Text(), "");
    // Nothing white on the bar's row: only the gradient and the logo are there.
    const engine::Image& frame = splash->Frame();
    // Row 108 is the bar's centre line, 15 % of 720. White has a red of 255, so staying under 200
    // rules it out; every seventh pixel is enough to hit a bar.
    for (int x = 0; x < frame.Width(); x += 7) EXPECT_LT(frame.GetPixel(x, 108).r, 200) << x;
}

TEST_F(SplashTest, LogoIsSizedToItsShareOfTheScreen) {
    struct Case {
        int textureWidth, textureHeight;
        float size;
        ScreenSize screen;
        int width, height;
    };
    // The share applies to the width for square and portrait logos and to the height for landscape
    // ones, and the other side follows the picture's ratio. For 200 x 100 at 0.3 on 1000 x 800 the
    // height is 240 and the width 480. For 0.3337 of 1000 the result is 333.7, cut to 333.
    const Case cases[] = {
        {100, 100, 0.2f, {1920, 1080}, 384, 384},  // square: from the width
        {200, 100, 0.3f, {1000, 800}, 480, 240},   // landscape: from the height
        {100, 200, 0.25f, {1000, 800}, 250, 500},  // portrait: from the width
        {300, 100, 0.1f, {1080, 1920}, 576, 192},
        {100, 100, 0.3337f, {1000, 10}, 333, 333}, // truncated
    };
    // Built once and used by the splash of each case. The constructor throws if these objects are
    // not in the scene.
    SimpleSplashScreen::BuildSplashObjects(scene, screen);
    for (const Case& c : cases) {
        screen = c.screen;
        auto sprite = std::make_shared<engine::Image>(c.textureWidth, c.textureHeight, engine::Color32{255, 255, 255, 255});
        // No progress bar is passed, so only the logo and the gradient take part.
        SimpleSplashScreen splash(scene, sprite, nullptr, engine::Color::Black(), engine::Color::White(), c.size,
                                  [this] { return screen; });
        splash.Draw();
        const engine::Vector2 logo = splash.ImageContainer()->Size();
        EXPECT_EQ(logo.x, static_cast<float>(c.width)) << c.textureWidth << "x" << c.textureHeight;
        EXPECT_EQ(logo.y, static_cast<float>(c.height)) << c.textureWidth << "x" << c.textureHeight;
        EXPECT_EQ(splash.Frame().Width(), c.screen.width);
        EXPECT_EQ(splash.Frame().Height(), c.screen.height);
    }
}

TEST_F(SplashTest, GradientRunsFromTheFirstColourAtTheBottomToTheSecondAtTheTop) {
    engine::Image texture(SimpleSplashScreen::GRADIENT_SIZE, SimpleSplashScreen::GRADIENT_SIZE);
    SplashScreen::GenerateGradient(texture, Rgb(0, 100, 200), Rgb(200, 100, 0));
    EXPECT_EQ(texture.GetPixel(0, 0), (engine::Color32{0, 100, 200, 255}));
    EXPECT_EQ(texture.GetPixel(99, 99), (engine::Color32{200, 100, 0, 255}));
    for (int y = 0; y < 100; ++y) {
        // A hundred rows have 99 steps between them, so row 99 reaches the second colour exactly.
        // Row 50 expects 200 x 50 / 99 = 101, with a tolerance of one for rounding.
        const int expected = static_cast<int>(std::lround(200.0 * y / 99.0));
        EXPECT_NEAR(texture.GetPixel(0, y).r, expected, 1) << y;
        EXPECT_EQ(texture.GetPixel(0, y), texture.GetPixel(57, y)) << "rows are flat";
    }
}

TEST_F(SplashTest, RendersGradientLogoBarAndTitle) {
    auto splash = Create();
    splash->SetTitle("Initializing Character Creator...");
    // Together these give 0.25 + 0.5 x 0.75 = 0.625, the fill measured further down.
    splash->GetProgresspercent_Content(1.0f);
    splash->GetProgresspercent_CCItem(0.5f);
    splash->Draw();
    const engine::Image& frame = splash->Frame();
    ASSERT_EQ(frame.Width(), 1280);
    ASSERT_EQ(frame.Height(), 720);

    // Kept for a look at it: one file in the test temp folder, replaced by every run.
    const std::filesystem::path out = std::filesystem::path(::testing::TempDir()) / "quorvane-splash.png";
    ASSERT_TRUE(engine::PngCodec::Save(frame, out));
    std::cout << "splash written to " << out.string() << "\n";

    // The fixture's colours in the corners: the first at the bottom, the second at the top.
    const engine::Color32 bottom{20, 30, 80, 255}, top{60, 150, 200, 255};
    EXPECT_EQ(frame.GetPixel(0, 0), bottom);
    EXPECT_EQ(frame.GetPixel(1279, 0), bottom);
    EXPECT_EQ(frame.GetPixel(0, 719), top);
    EXPECT_EQ(frame.GetPixel(1279, 719), top);
    // Column 3 is clear of the logo and the bar. Half way up, green is (30 + 150) / 2 = 90 and
    // blue (80 + 200) / 2 = 140.
    const engine::Color32 middle = frame.GetPixel(3, 360);
    EXPECT_NEAR(middle.g, 90, 2);
    EXPECT_NEAR(middle.b, 140, 2);

    // The logo's play triangle at the centre; the fixture logo is square at a quarter of the width.
    EXPECT_EQ(splash->ImageContainer()->Size(), (engine::Vector2{320, 320}));
    const engine::Color32 centre = frame.GetPixel(640, 360);
    EXPECT_NEAR(centre.r, 255, 2);
    EXPECT_NEAR(centre.g, 184, 2);
    EXPECT_NEAR(centre.b, 77, 2);

    // The bar is centred at half the width, 15 % up, and filled from its left end to 62.5 %.
    const engine::Rect bar = RectOf("ProgressFill");
    EXPECT_FLOAT_EQ(bar.Center().x, 640.0f);
    EXPECT_FLOAT_EQ(bar.Center().y, 108.0f);
    const int row = static_cast<int>(bar.Center().y);
    const int left = static_cast<int>(bar.XMin());
    // The first pixel past the filled part. The white check stops before it and the track check
    // starts one after it, so a partly covered pixel at the border can't fail either.
    const int edge = static_cast<int>(bar.XMin() + 0.625f * bar.width);
    for (int x = left; x < edge; ++x) ASSERT_EQ(frame.GetPixel(x, row), (engine::Color32{255, 255, 255, 255})) << x;
    for (int x = edge + 1; x < static_cast<int>(bar.XMax()); ++x) {
        const engine::Color32 p = frame.GetPixel(x, row);
        ASSERT_LT(p.r, 200) << x;
        // The track must be lighter than the plain gradient in the same row, yet stay well below
        // the white of the fill.
        ASSERT_GT(p.r, frame.GetPixel(3, row).r) << "the track shows behind the rest " << x;
    }
    // Just left of the bar the picture is bare gradient again, so the fill does not spill over its
    // edge.
    EXPECT_EQ(frame.GetPixel(left - 2, row), frame.GetPixel(3, row));

    // The title and the percentage are drawn where their widgets are.
    auto inked = [&](const engine::Rect& r) {
        int n = 0;
        for (int y = std::max(0, static_cast<int>(r.YMin())); y < std::min(720, static_cast<int>(r.YMax())); ++y) {
            // Gradient rows have one colour throughout, so column 1 shows the background of its
            // row, and a pixel that differs from it has been drawn on.
            for (int x = static_cast<int>(r.XMin()); x < static_cast<int>(r.XMax()); ++x) n += frame.GetPixel(x, y) != frame.GetPixel(1, y);
        }
        return n;
    };
    // Low limits that show text was drawn without depending on the exact shape of the letters.
    EXPECT_GT(inked(RectOf("ProgressTitle")), 300);
    EXPECT_GT(inked(RectOf("ProgressPercent")), 50);
    EXPECT_EQ(splash->GetProgressBar()->PercentLabel()->Text(), "63%");
}

TEST_F(SplashTest, AMissingSpriteLeavesOnlyTheGradientAndTheBar) {
    // Set up before Create(), since the missing logo is logged while the splash is being made.
    engine::LogCapture log;
    auto splash = Create(RuntimePlatform::Android); // names a logo that does not exist
    EXPECT_EQ(splash->ImageContainer()->Sprite(), nullptr);
    EXPECT_TRUE(log.Contains("NoSuchLogo"));
    splash->Draw();
    const engine::Image& frame = splash->Frame();
    // Starts at row 150 to stay above the bar, whose centre is at 108. With no logo, each sampled
    // pixel must equal the first one of its row.
    for (int y = 150; y < 720; y += 11) {
        for (int x = 0; x < 1280; x += 13) ASSERT_EQ(frame.GetPixel(x, y), frame.GetPixel(0, y)) << x << "," << y;
    }
}

TEST_F(SplashTest, UnloadHidesTheLogoAndTheBar) {
    auto splash = Create();
    splash->Draw();
    // The widgets stay in the scene but are switched off, and both the sprite and the drawn frame
    // are let go.
    splash->Unload();
    EXPECT_FALSE(scene.Find("SplashLogo", true)->ActiveSelf());
    EXPECT_FALSE(scene.Find("SplashScreenUI", true)->ActiveSelf());
    EXPECT_EQ(splash->ImageContainer()->Sprite(), nullptr);
    EXPECT_TRUE(splash->Frame().Empty());
}

TEST_F(SplashTest, ASceneWithoutTheSplashObjectsCannotMakeOne) {
    // Neither Create() nor BuildSplashObjects has run here, so the scene is empty.
    EXPECT_THROW(SimpleSplashScreen(scene, nullptr, nullptr, engine::Color::Blue(), engine::Color::Blue(), 0.2f,
                                    [this] { return screen; }),
                 std::invalid_argument);
    // The right name alone is not enough: the object has none of the widgets a bar needs.
    engine::Object* canvas = scene.CreateObject("SplashScreenUI");
    EXPECT_THROW(ProgressBar(canvas, [this] { return screen; }), std::invalid_argument);
}

using SplashStartUp = testing::StartedHost;

TEST_F(SplashStartUp, StartUpDrawsTheSplashAtScreenSizeUntilThePageRuns) {
    StartUntilView();
    // The cast gives null for another kind of splash as well as for none, and the assertion below
    // catches both.
    auto* splash = dynamic_cast<SimpleSplashScreen*>(ui->GetSplashScreen());
    ASSERT_NE(splash, nullptr);
    ASSERT_NE(splash->GetProgressBar(), nullptr);
    EXPECT_EQ(splash->Frame().Width(), 1920);
    EXPECT_EQ(splash->Frame().Height(), 1080);
    EXPECT_EQ(splash->GetProgressBar()->TitleLabel()->FontSize(), 12);
    EXPECT_NE(splash->GetProgressBar()->TitleLabel()->Text(), "");
    // An unchanged splash goes to the device once; a new title sends the new picture.
    const engine::Texture2D* picture = ui->SplashPicture();
    ASSERT_NE(picture, nullptr);
    // Revision counts changes to the drawn splash and AppliedVersion shows uploads of its texture.
    // Keeping both makes it possible to tell a needless redraw from a needless upload.
    const std::uint64_t uploaded = picture->AppliedVersion();
    const std::uint64_t revision = splash->Revision();
    Frames(5);
    EXPECT_EQ(splash->Revision(), revision);
    EXPECT_EQ(picture->AppliedVersion(), uploaded) << "the same splash was uploaded again";
    splash->SetTitle("Another step");
    Frames(1);
    // One title change followed by one frame means exactly one new drawing.
    EXPECT_EQ(splash->Revision(), revision + 1);
    EXPECT_NE(picture->AppliedVersion(), uploaded);
    // Looked up while the splash is still showing; the object outlives it and is checked again at
    // the end.
    engine::Object* logo = scene.Find("SplashLogo");
    ASSERT_NE(logo, nullptr);
    auto page = OpenPage();
    // The page's call ends the splash. After the next frame the host has none, so the splash
    // pointer from above is not used again.
    page->Call("UIInitialized");
    Frames(1);
    EXPECT_EQ(ui->GetSplashScreen(), nullptr);
    EXPECT_FALSE(logo->ActiveSelf());
}

} // namespace
} // namespace qv
