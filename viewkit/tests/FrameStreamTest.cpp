// The main page's window as the program's screen, and the 3D view's pictures to the page: JPEG
// the right way up, one in flight, an unchanged picture not sent again, a new page served at once.
#include "ServedView.h"

#include "viewkit/FrameStream.h"
#include "viewkit/PageMessage.h"

#include "engine/JpegCodec.h"

#include <future>
#include <span>

namespace viewkit::testing {
namespace {

// Rows bottom first: the lower half red, the upper half blue.
std::vector<std::uint8_t> TwoBands(int width, int height, std::uint8_t green = 0)
{
    // Four bytes for each pixel. The width is widened before multiplying, so a large picture does
    // not overflow int.
    std::vector<std::uint8_t> px(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = px.data() + (static_cast<std::size_t>(y) * width + x) * 4;
            // Row 0 is the bottom one: of 48 rows, 0 to 23 are red and 24 to 47 blue. Another
            // green value gives a different picture of the same size.
            const bool lower = y < height / 2;
            p[0] = lower ? 255 : 0;
            p[1] = green;
            p[2] = lower ? 0 : 255;
            p[3] = 255;
        }
    }
    return px;
}

std::optional<engine::Image> Decode(const std::string& jpeg)
{
    return engine::JpegCodec::Decode(std::span(reinterpret_cast<const std::uint8_t*>(jpeg.data()), jpeg.size()));
}

TEST(FrameStream, CompressesRowsBottomFirstAtTheirSize)
{
    const std::vector<std::uint8_t> px = TwoBands(64, 48);
    const std::optional<engine::Image> image = Decode(FrameStream::Compress(64, 48, px));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->Width(), 64);
    EXPECT_EQ(image->Height(), 48);
    // The image's row 0 is the bottom, as the pixels came.
    const engine::Color32 bottom = image->Row(2)[32];
    const engine::Color32 top = image->Row(45)[32];
    // Rows 2 and 45 lie well inside their bands, away from the edge at row 24. JPEG does not keep
    // colours exactly, so the limits are 230 and 25 and not 255 and 0.
    EXPECT_GT(bottom.r, 230);
    EXPECT_LT(bottom.b, 25);
    EXPECT_GT(top.b, 230);
    EXPECT_LT(top.r, 25);
    EXPECT_TRUE(FrameStream::Compress(0, 48, px).empty());
    // A 64 by 48 picture needs 12288 bytes. With only 100 the result is empty, and nothing past
    // the end of the span may be read.
    EXPECT_TRUE(FrameStream::Compress(64, 48, std::span(px).first(100)).empty()) << "too few pixels";
}

TEST(FrameStreamMessages, ViewportIsBoundedAndShownTakesNothing)
{
    // The orientation may be left out, as the second row shows, but when it is there it must be
    // text. The numbers have to be JSON numbers too, so "1280" in quotes is refused.
    const struct {
        const char* text;
        bool ok;
    } cases[] = {
        {R"({"type":"viewport","width":1280,"height":720,"ratio":1,"orientation":"landscape-primary"})", true},
        {R"({"type":"viewport","width":390,"height":844,"ratio":3})", true},
        {R"({"type":"viewport","width":0,"height":720,"ratio":1})", false},
        {R"({"type":"viewport","width":1280,"height":720,"ratio":100})", false},
        {R"({"type":"viewport","width":9000,"height":720,"ratio":2})", false},
        {R"({"type":"viewport","width":"1280","height":720,"ratio":1})", false},
        {R"({"type":"viewport","width":1280,"height":720,"ratio":1,"orientation":7})", false},
        {R"({"type":"frameShown"})", true},
    };
    for (const auto& c : cases) {
        std::string error;
        const auto m = PageMessage::Parse(c.text, error);
        // Parsing and checking are separate steps: the bad rows are also well-formed messages and
        // must parse, and Check then turns them down.
        ASSERT_TRUE(m) << c.text;
        EXPECT_EQ(PageMessage::Check(*m).empty(), c.ok) << c.text;
    }
}

struct ServedFrames : ::testing::Test {
    void SetUp() override { ASSERT_TRUE(served.Start()); }

    // The next binary message on ws (text messages are passed over), pumping the kit meanwhile.
    std::string ReadFrame(WsClient& ws)
    {
        for (;;) {
            const std::string m = served.Read(ws);
            // Text messages are JSON objects and start with '{', while a JPEG starts with the byte
            // 0xFF, so the first byte is enough to tell them apart. An empty read is returned as
            // it is, so the loop does not go on without a message.
            if (m.empty() || m.front() != '{') return m;
        }
    }

    ServedView served;
};

TEST_F(ServedFrames, TheMainPageReportsTheScreen)
{
    WsClient ws(served.kit.Port(), served.kit.Token());
    ASSERT_TRUE(served.Open(ws));
    EXPECT_FALSE(served.kit.CurrentViewport());
    std::vector<Viewport> changes;
    served.kit.ViewportChanged.Subscribe([&](const Viewport& v) { changes.push_back(v); });
    const std::string portrait = R"({"type":"viewport","width":390,"height":844,"ratio":2.5,"orientation":"portrait-primary"})";
    ws.Send(portrait);
    // The same report twice counts as one change, so three messages give two entries.
    ws.Send(portrait);
    ws.Send(R"({"type":"viewport","width":844,"height":390,"ratio":2.5,"orientation":"landscape-secondary"})");
    ASSERT_TRUE(PumpUntil(served.kit, [&] { return changes.size() == 2; }));
    EXPECT_EQ(changes[0], (Viewport{390, 844, 2.5, "portrait-primary"}));
    // Page size times ratio: 390 * 2.5 = 975 and 844 * 2.5 = 2110.
    EXPECT_EQ(changes[0].PixelWidth(), 975);
    EXPECT_EQ(changes[0].PixelHeight(), 2110);
    EXPECT_EQ(served.kit.CurrentViewport(), (Viewport{844, 390, 2.5, "landscape-secondary"}));
}

TEST_F(ServedFrames, OneFrameInFlightAndUnchangedPicturesStayHome)
{
    EXPECT_FALSE(served.kit.WantsFrame()) << "no page yet";
    WsClient ws(served.kit.Port(), served.kit.Token());
    ASSERT_TRUE(served.Open(ws));
    ASSERT_TRUE(served.kit.WantsFrame());
    const std::vector<std::uint8_t> first = TwoBands(32, 16);
    ASSERT_TRUE(served.kit.PresentFrame(32, 16, first));
    EXPECT_FALSE(served.kit.WantsFrame());
    // The picture differs from the first, so it can be refused only because the first is still on
    // its way.
    EXPECT_FALSE(served.kit.PresentFrame(32, 16, TwoBands(32, 16, 90))) << "one frame in flight";
    const std::optional<engine::Image> picture = Decode(ReadFrame(ws));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->Width(), 32);

    // Reading the frame from the socket does not free the slot; the page has to say that it has
    // shown the picture.
    ws.Send(R"({"type":"frameShown"})");
    ASSERT_TRUE(PumpUntil(served.kit, [&] { return served.kit.WantsFrame(); }));
    // Free to send, yet refused, because the pixels match the last picture sent. It is counted as
    // unchanged and does not take up the slot, so the next picture goes out at once.
    EXPECT_FALSE(served.kit.PresentFrame(32, 16, first)) << "the same picture again";
    EXPECT_EQ(served.kit.FrameStats().unchanged, 1u);
    ASSERT_TRUE(served.kit.PresentFrame(32, 16, TwoBands(32, 16, 90)));
    EXPECT_TRUE(Decode(ReadFrame(ws)));
    EXPECT_EQ(served.kit.FrameStats().sent, 2u);
    // The second picture was sent but not yet confirmed, hence two sent and one shown.
    EXPECT_EQ(served.kit.FrameStats().shown, 1u);

    // A new page (a reload) has nothing drawn yet: it gets the picture at once, in flight or not.
    WsClient again(served.kit.Port(), served.kit.Token());
    // A second connection naming the same view, as a reloaded page makes. The last picture was not
    // confirmed, but the kit must want a frame again.
    again.Hello({{"view", served.view->Id()}});
    ASSERT_TRUE(PumpUntil(served.kit, [&] { return served.kit.WantsFrame(); }));
    // These are the pixels sent last. They are accepted now, so the comparison with the previous
    // picture must not carry over to a new page.
    ASSERT_TRUE(served.kit.PresentFrame(32, 16, TwoBands(32, 16, 90)));
    EXPECT_TRUE(Decode(ReadFrame(again)));
}

} // namespace
} // namespace viewkit::testing
