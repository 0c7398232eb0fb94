// The two subtitle drawers: the overlay text laid out on the preview's rectangle and exporting
// what it shows, and the burned-in text found where it belongs in the captured picture.
#include "RenderStage.h"

#include "render/HardcodedSubtitleDrawer.h"
#include "render/OverlaySubtitleDrawer.h"

#include "engine/TextWidget.h"
#include "engine/Widget.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace qv {
namespace {

using namespace rendertest;
namespace fs = std::filesystem;

// Index, text, start and duration, in milliseconds from the start of the line. The second cue
// begins at 1200, just where the first ends.
const std::vector<SubtitlePacket> CUES = {{0, "Hello there.", 0, 1200}, {1, "How are you?", 1200, 1200}};

// A stage with the subtitle widgets in the scene: Container below Subtitles and Text below
// Container, with the drawer on the top object. The drawer is not handed the widgets; the test
// keeps its own pointers to look at them.
struct OverlayStage {
    Stage stage;
    OverlaySubtitleDrawer* drawer = nullptr;
    engine::Widget* container = nullptr;
    engine::TextWidget* text = nullptr;
    engine::Rect preview{100, 50, 1280, 720};

    OverlayStage() {
        engine::Object* root = stage.scene.CreateObject("Subtitles");
        engine::Object* box = stage.scene.CreateObject("Container", &root->GetTransform());
        container = box->AddComponent<engine::Widget>();
        text = stage.scene.CreateObject("Text", &box->GetTransform())->AddComponent<engine::TextWidget>();
        drawer = root->AddComponent<OverlaySubtitleDrawer>();
        // The drawer asks for the rectangle through this call, so a test moves the preview by
        // changing the field. The lambda holds the address of this object, which must not be
        // copied or moved.
        drawer->Initialize([this] { return preview; });
        stage.Step();
    }
};

TEST(OverlaySubtitleDrawer, ShowsTheCueOfTheTimeLaidOutOnThePreview) {
    OverlayStage s;
    OverlaySubtitleDrawer& drawer = *s.drawer;
    EXPECT_FALSE(drawer.DisplayEnabled());
    drawer.SetSubtitle(CUES, 5000);
    drawer.UpdateSubtitle(100);
    // A cue is due at 100, so only the switched-off display keeps the text empty.
    EXPECT_EQ(s.text->Text(), "") << "display off";

    drawer.ToggleDrawer(true);
    drawer.UpdateSubtitle(100);
    EXPECT_EQ(s.text->Text(), "Hello there.");
    EXPECT_EQ(s.container->Size(), (Vector2{1280, 720}));
    EXPECT_EQ(s.container->AnchoredPosition(), (Vector2{100, 50}));
    EXPECT_EQ(s.text->Size(), (Vector2{1280, 720}));
    EXPECT_FLOAT_EQ(s.text->AnchoredPosition().y, 720 * OverlaySubtitleDrawer::HEIGHT_OFFSET);
    EXPECT_EQ(s.text->FontSize(), 47); // 1280 / 27
    drawer.UpdateSubtitle(1200);
    // At exactly 1200 the first cue is over and the second shows: a cue covers its start but not
    // its end.
    EXPECT_EQ(s.text->Text(), "How are you?");
    drawer.UpdateSubtitle(2400);
    EXPECT_EQ(s.text->Text(), "How are you?") << "past the last cue the text stays";

    // A portrait manuscript and a resize lay the showing cue out again.
    drawer.UpdateSubtitle(1300);
    drawer.SetAspectRatio(AspectRatio::w9h16);
    // Change the rectangle before reporting the resize, so that the callback and the arguments
    // agree on the new size.
    s.preview = {0, 0, 390, 693};
    drawer.OnResizePreview(0, 0, 390, 693);
    EXPECT_EQ(s.text->FontSize(), 30); // 390 / 13
    EXPECT_EQ(s.container->Size(), (Vector2{390, 693}));

    drawer.ClearSubtitle();
    EXPECT_EQ(s.text->Text(), "");
    // Time 100 lay inside the first cue and the display is still on, so an empty text here means
    // the cues themselves were dropped.
    drawer.UpdateSubtitle(100);
    EXPECT_EQ(s.text->Text(), "");
}

TEST(OverlaySubtitleDrawer, ExportsEachShownCueOnceAtItsFilmTime) {
    // The process id keeps runs that go on at the same time out of each other's folder.
    const fs::path folder = fs::temp_directory_path() / ("qv-overlay-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    for (const SubtitleEncoding encoding : {SubtitleEncoding::SRT, SubtitleEncoding::WEBVTT}) {
        OverlayStage s;
        OverlaySubtitleDrawer& drawer = *s.drawer;
        drawer.SetExportFolder(folder);
        // Stopping an export that was never started gives no file, and so does stopping a second
        // time at the end of the loop.
        EXPECT_EQ(drawer.StopSubtitleExporter(), std::nullopt);
        drawer.SetEncoding(encoding);
        drawer.ToggleDrawer(true);
        drawer.StartSubtitleExporter();
        // The second argument is where the line starts in the film. Cue times are added to it:
        // 61500 + 0 is 00:01:01,500 and 61500 + 1200 is 00:01:02,700.
        drawer.SetSubtitle(CUES, 61500);
        // Each cue is on for 30 updates (1200 / 40) and must still be written once.
        for (int t = 0; t < 2400; t += 40) drawer.UpdateSubtitle(t);
        drawer.ClearSubtitle();
        // The new line's cue has index 0 again, yet the file numbers it 3: entries are counted
        // over the whole export and not per line.
        drawer.SetSubtitle({{0, "Bye.", 0, 500}}, 70000);
        for (int t = 0; t < 500; t += 40) drawer.UpdateSubtitle(t);
        const std::optional<std::string> file = drawer.StopSubtitleExporter();
        ASSERT_TRUE(file.has_value());
        // Binary mode keeps the line ends as they were written, so the comparison covers them too.
        std::ifstream in(*file, std::ios::binary);
        std::ostringstream content;
        content << in.rdbuf();
        if (encoding == SubtitleEncoding::SRT) {
            EXPECT_EQ(fs::path(*file).filename(), "tempsubtitle.srt");
            EXPECT_EQ(content.str(), "1\n00:01:01,500 --> 00:01:02,700\nHello there.\n\n"
                                     "2\n00:01:02,700 --> 00:01:03,900\nHow are you?\n\n"
                                     "3\n00:01:10,000 --> 00:01:10,500\nBye.\n\n");
        } else {
            EXPECT_EQ(fs::path(*file).filename(), "tempsubtitle.vtt");
            EXPECT_EQ(content.str(), "WEBVTT FILE\n\n\n1\n00:01:01.500 --> 00:01:02.700\nHello there.\n\n"
                                     "2\n00:01:02.700 --> 00:01:03.900\nHow are you?\n\n"
                                     "3\n00:01:10.000 --> 00:01:10.500\nBye.\n\n");
        }
        EXPECT_EQ(drawer.StopSubtitleExporter(), std::nullopt);
    }
    fs::remove_all(folder);
}

// The box around the bright pixels of a dark picture, in shares of its size from the bottom-left.
struct Ink {
    int count = 0;
    // The edges start inside out, so the first bright pixel sets all four. With a count of 0 they
    // mean nothing.
    double left = 1, right = 0, bottom = 1, top = 0;
};

Ink FindInk(const engine::Image& image) {
    Ink ink;
    for (int y = 0; y < image.Height(); ++y) {
        for (int x = 0; x < image.Width(); ++x) {
            const engine::Color32 c = image.GetPixel(x, y);
            // All three channels must reach 160. The test's background of 0.05, 0.05, 0.15 comes
            // to about 13, 13, 38 and stays well below.
            if (c.r < 160 || c.g < 160 || c.b < 160) continue;
            ++ink.count;
            // Half a pixel is added to measure at the pixel's centre: in a picture 320 wide,
            // column 0 lies at 0.0016 and column 319 at 0.9984.
            const double fx = (x + 0.5) / image.Width(), fy = (y + 0.5) / image.Height();
            ink.left = std::min(ink.left, fx), ink.right = std::max(ink.right, fx);
            ink.bottom = std::min(ink.bottom, fy), ink.top = std::max(ink.top, fy);
        }
    }
    return ink;
}

TEST(HardcodedSubtitleDrawer, BurnedIntoTheCapturedPictureCentredNearTheBottom) {
    QV_REQUIRE_GL();
    if (!engine::Font::Default()) GTEST_SKIP() << "no default font";
    Stage stage;
    stage.camera->SetBackgroundColor({0.05f, 0.05f, 0.15f, 1.0f});
    stage.AddCapture();
    // The text hangs below the preview camera's object, and that is how the drawer comes by its
    // first camera.
    engine::Object* textObject = stage.scene.CreateObject("Subtitle", &stage.previewObject->GetTransform());
    auto* drawer = textObject->AddComponent<HardcodedSubtitleDrawer>();
    stage.RunPreview(320, 180, 1);
    stage.capture->Initialize(320, 180);
    stage.Step(2);
    stage.capture->TogglePreview(true);
    EXPECT_EQ(drawer->CurrentCamera(), stage.camera) << "the parent's camera at start";

    // Takes one picture with the settings of the moment. Two frames pass while capturing, so a
    // change made just before the call has been drawn when the frame is fetched.
    const auto capture = [&] {
        stage.capture->StartCapturing();
        stage.Step(2);
        stage.capture->StopCapturing();
        return stage.capture->CapturedFrame()->ToImage();
    };
    // From here on the text has to be placed for the camera whose picture is examined, not for the
    // parent's.
    drawer->SetCurrentCamera(stage.captureCamera);
    drawer->SetAspectRatio(AspectRatio::w16h9);
    drawer->SetSubtitle({{0, "HELLO THERE", 0, 1000}}, 0);
    drawer->UpdateSubtitle(500);
    // The zero also shows that nothing else in the picture counts as ink, which the later
    // measurements rely on.
    EXPECT_EQ(FindInk(capture()).count, 0) << "display off";

    drawer->ToggleDrawer(true);
    drawer->UpdateSubtitle(500);
    EXPECT_EQ(drawer->Text(), "HELLO THERE");
    // The same place whatever the camera's lens: centred, its middle 7.5 % above the bottom edge
    // and a line 6.8 % of the picture high.
    for (const float fov : {30.0f, 60.0f}) {
        SCOPED_TRACE(fov);
        // Both lenses change together. At a fixed distance a 60 degree lens sees about 2.15 times
        // the height of a 30 degree one (tan 30 / tan 15), so the drawer must make up for that to
        // keep the same shares of the picture.
        stage.camera->SetFieldOfView(fov);
        stage.captureCamera->SetFieldOfView(fov);
        const engine::Image picture = capture();
        const Ink ink = FindInk(picture);
        ASSERT_GT(ink.count, 50);
        EXPECT_NEAR((ink.left + ink.right) / 2, 0.5, 0.02);
        EXPECT_NEAR((ink.bottom + ink.top) / 2, 0.075, 0.015);
        EXPECT_GT(ink.bottom, 0.03);
        EXPECT_LT(ink.top, 0.12);
        EXPECT_LT(ink.right - ink.left, 0.6);
    }

    // A portrait manuscript's smaller characters.
    drawer->SetAspectRatio(AspectRatio::w9h16);
    const Ink small = FindInk(capture());
    EXPECT_NEAR((small.bottom + small.top) / 2, 0.075, 0.015);
    EXPECT_LT(small.top - small.bottom, 0.06);

    drawer->ClearSubtitle();
    EXPECT_EQ(FindInk(capture()).count, 0);
}

} // namespace
} // namespace qv
