// Images: blending, sampling and scaling, blits with clipping, and PNG files both ways.
#include "engine/Image.h"
#include "engine/AtomicFileWriter.h"
#include "engine/PngCodec.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace engine {
namespace {

::testing::AssertionResult Near(Color32 actual, Color32 expected, int tolerance = 1) {
    // The channels arrive as int, so a difference such as 0 - 3 stays negative and abs sees it
    // instead of a wrapped byte.
    auto off = [&](int a, int b) { return std::abs(a - b) > tolerance; };
    if (off(actual.r, expected.r) || off(actual.g, expected.g) || off(actual.b, expected.b) || off(actual.a, expected.a)) {
        return ::testing::AssertionFailure() << "got (" << int(actual.r) << "," << int(actual.g) << "," << int(actual.b)
                                             << "," << int(actual.a) << ") want (" << int(expected.r) << ","
                                             << int(expected.g) << "," << int(expected.b) << "," << int(expected.a) << ")";
    }
    return ::testing::AssertionSuccess();
}

// Each case blends one source colour over a single pixel. The source's effective alpha is its own
// alpha times the coverage, and the stored result is not premultiplied. Tolerance 1 leaves room
// for either rounding, since half of 255 is 127.5.
TEST(ImageTest, BlendsSourceOverDestinationWithStraightAlpha) {
    struct Case {
        Color32 dst;
        Color src;
        float coverage;
        Color32 expected;
    };
    // Worked through for the case with both translucent: source and destination alpha are each
    // 0.502, so the result's alpha is 0.502 + 0.502 * 0.498 = 0.752, or 192. Red is 0.502 / 0.752
    // = 0.667, or 170, and green is 0.250 / 0.752 = 0.333, or 85. Without the division by the
    // result's alpha, both colours would come out too dark.
    const Case cases[] = {
        {{0, 0, 0, 255}, {1, 1, 1, 0.5f}, 1.0f, {128, 128, 128, 255}},
        {{0, 0, 0, 0}, {1, 0, 0, 0.5f}, 1.0f, {255, 0, 0, 128}},            // onto nothing: colour kept, alpha taken
        {{0, 0, 255, 255}, {1, 0, 0, 1}, 0.25f, {64, 0, 191, 255}},         // coverage scales alpha
        {{10, 20, 30, 40}, {1, 1, 1, 0}, 1.0f, {10, 20, 30, 40}},           // invisible source
        {{0, 255, 0, 128}, {1, 0, 0, 128 / 255.0f}, 1.0f, {170, 85, 0, 192}}, // both translucent
        {{9, 9, 9, 9}, {0.2f, 0.4f, 0.6f, 1}, 1.0f, {51, 102, 153, 255}},   // opaque replaces
    };
    for (const Case& c : cases) {
        Image image(1, 1, c.dst);
        image.BlendPixel(0, 0, c.src, c.coverage);
        EXPECT_TRUE(Near(image.GetPixel(0, 0), c.expected));
    }
}

TEST(ImageTest, OutOfRangePixelsAreTransparentAndIgnored) {
    Image image(2, 2, {1, 2, 3, 4});
    // One step past each of the four sides. In a 2 x 2 image the last valid coordinate is 1, so 2
    // is the first that must be refused.
    for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {2, 0}, {0, 2}}) {
        EXPECT_EQ(image.GetPixel(x, y), Color32{});
        image.SetPixel(x, y, {9, 9, 9, 9});
        image.BlendPixel(x, y, Color::Red());
    }
    // The whole buffer is compared, because a missed range check may hit a neighbour: in a
    // row-by-row layout, (2, 0) would have index 2, which belongs to (0, 1).
    for (const Color32& p : image.Pixels()) EXPECT_EQ(p, (Color32{1, 2, 3, 4}));
}

TEST(ImageTest, ScalesWithNearestAndBilinearFilters) {
    Image ramp(2, 1);
    ramp.SetPixel(0, 0, {0, 0, 0, 255});
    ramp.SetPixel(1, 0, {255, 255, 255, 255});
    // Output pixel x samples the source at (x + 0.5) * 2 / 4 - 0.5, which gives -0.25, 0.25, 0.75
    // and 1.25. The outer two clamp to the end texels, and the inner two mix to 0.25 * 255 = 64
    // and 0.75 * 255 = 191.
    const std::uint8_t bilinear[] = {0, 64, 191, 255}; // texel centres at 1/4 and 3/4, edges clamped
    // The nearest filter takes the texel that holds (x + 0.5) * 2 / 4, so 0.25 and 0.75 fall in
    // texel 0, and 1.25 and 1.75 in texel 1.
    const std::uint8_t nearest[] = {0, 0, 255, 255};
    const Image b = ramp.Scaled(4, 1, FilterMode::Bilinear);
    const Image n = ramp.Scaled(4, 1, FilterMode::Point);
    for (int x = 0; x < 4; ++x) {
        EXPECT_TRUE(Near(b.GetPixel(x, 0), {bilinear[x], bilinear[x], bilinear[x], 255})) << x;
        EXPECT_EQ(n.GetPixel(x, 0).r, nearest[x]) << x;
    }

    Image grid(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) grid.SetPixel(x, y, {std::uint8_t(x * 10), std::uint8_t(y * 10), 0, 255});
    // Halving puts the output centres at (0 + 0.5) * 2 = 1 and (1 + 0.5) * 2 = 3, so texels 1 and
    // 3 are picked, not 0 and 2. Their values are 10 and 30 on both axes.
    const Image half = grid.Scaled(2, 2, FilterMode::Point);
    EXPECT_EQ(half.GetPixel(0, 0), (Color32{10, 10, 0, 255}));
    EXPECT_EQ(half.GetPixel(1, 1), (Color32{30, 30, 0, 255}));
}

// Colours have to be weighted by alpha while filtering. At output pixel 1 the weights are 0.75 and
// 0.25: alpha becomes 191, while red stays 255 because the transparent texel adds no colour. A
// plain average would pull red down to 191 as well and draw a dark fringe.
TEST(ImageTest, BilinearEdgesOfTransparentTexelsKeepTheirColour) {
    Image edge(2, 1);
    edge.SetPixel(0, 0, {255, 0, 0, 255});
    edge.SetPixel(1, 0, {0, 0, 0, 0});
    const Image wide = edge.Scaled(4, 1, FilterMode::Bilinear);
    EXPECT_TRUE(Near(wide.GetPixel(1, 0), {255, 0, 0, 191})) << "fades out without turning dark";
    EXPECT_TRUE(Near(wide.GetPixel(2, 0), {255, 0, 0, 64}));
}

TEST(ImageTest, BlitStretchesIntoTheDestinationAndClips) {
    Image source(2, 2);
    source.SetPixel(0, 0, {255, 0, 0, 255});
    source.SetPixel(1, 0, {0, 255, 0, 255});
    source.SetPixel(0, 1, {0, 0, 255, 255});
    source.SetPixel(1, 1, {255, 255, 255, 255});

    Image target(8, 8, {0, 0, 0, 255});
    // Every source texel covers 2 x 2 target pixels here: columns 2 and 3 show texel 0, columns 4
    // and 5 texel 1, and rows likewise. The checks at (1, 1) and (6, 6) lie just outside the
    // rectangle.
    target.Blit(source, Rect(2, 2, 4, 4), FilterMode::Point);
    EXPECT_EQ(target.GetPixel(1, 1), (Color32{0, 0, 0, 255}));
    EXPECT_EQ(target.GetPixel(2, 2), (Color32{255, 0, 0, 255})); // bottom-left texel at the bottom left
    EXPECT_EQ(target.GetPixel(5, 2), (Color32{0, 255, 0, 255}));
    EXPECT_EQ(target.GetPixel(2, 5), (Color32{0, 0, 255, 255}));
    EXPECT_EQ(target.GetPixel(5, 5), (Color32{255, 255, 255, 255}));
    EXPECT_EQ(target.GetPixel(6, 6), (Color32{0, 0, 0, 255}));

    // Hanging over the edges: only the visible part is drawn.
    Image edge(4, 4, {0, 0, 0, 255});
    // The rectangle spans -2 to 2, so visible pixels 0 and 1 belong to its second half and show
    // texel (1, 1), which is white. If clipping moved the start of sampling along with the edge,
    // red would appear at (0, 0).
    edge.Blit(source, Rect(-2, -2, 4, 4), FilterMode::Point);
    EXPECT_EQ(edge.GetPixel(0, 0), (Color32{255, 255, 255, 255}));
    EXPECT_EQ(edge.GetPixel(2, 2), (Color32{0, 0, 0, 255}));

    // The clip keeps the left three quarters, the tint multiplies.
    Image clipped(8, 1, {0, 0, 0, 255});
    Image white(1, 1, {255, 255, 255, 255});
    // Green is 255 * 0.5 = 127.5 and must round up to 128, as the comparison below is exact.
    // Pixels 6 and 7 are inside the destination but outside the clip, so they stay black.
    clipped.Blit(white, Rect(0, 0, 8, 1), FilterMode::Bilinear, Color(1, 0.5f, 0, 1), Rect(0, 0, 6, 1));
    for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(clipped.GetPixel(x, 0), (x < 6 ? Color32{255, 128, 0, 255} : Color32{0, 0, 0, 255})) << x;
    }
}

TEST(ImageTest, FillRectCoversPixelsWhoseCentresAreInside) {
    Image image(6, 3, {0, 0, 0, 255});
    // The rectangle runs from x 0.6 to 2.6 and y 0 to 1.4. Centres 1.5 and 2.5 are inside, 0.5 and
    // 3.5 are not. Row 0 has its centre at 0.5 and is filled, while row 1, with its centre at 1.5,
    // is left alone even though the rectangle overlaps it.
    image.FillRect(Rect(0.6f, 0.0f, 2.0f, 1.4f), Color::White());
    for (int x = 0; x < 6; ++x) {
        EXPECT_EQ(image.GetPixel(x, 0).r, (x == 1 || x == 2) ? 255 : 0) << x;
        EXPECT_EQ(image.GetPixel(x, 1).r, 0) << x;
    }
}

// A PNG written here by hand (top row first in the file), to check orientation independently.
std::vector<std::uint8_t> HandMadePng(int width, int height, const std::vector<Color32>& topFirst) {
    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    auto be32 = [](std::vector<std::uint8_t>& v, std::uint32_t x) {
        for (int s = 24; s >= 0; s -= 8) v.push_back(static_cast<std::uint8_t>(x >> s));
    };
    // The length counts the data alone, but the checksum covers type and data together. For IHDR
    // that means a length of 13 and a checksum over 17 bytes.
    auto chunk = [&](const char* type, const std::vector<std::uint8_t>& data) {
        be32(out, static_cast<std::uint32_t>(data.size()));
        std::vector<std::uint8_t> body(type, type + 4);
        body.insert(body.end(), data.begin(), data.end());
        out.insert(out.end(), body.begin(), body.end());
        be32(out, static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
    };
    std::vector<std::uint8_t> header;
    be32(header, static_cast<std::uint32_t>(width));
    be32(header, static_cast<std::uint32_t>(height));
    header.insert(header.end(), {8, 6, 0, 0, 0}); // 8-bit RGBA
    chunk("IHDR", header);
    std::vector<std::uint8_t> raw;
    for (int y = 0; y < height; ++y) {
        // Every row starts with a filter byte, and 0 means the pixel bytes follow unchanged. A 2 x
        // 2 picture therefore gives 2 * (1 + 8) = 18 raw bytes.
        raw.push_back(0);
        for (int x = 0; x < width; ++x) {
            const Color32& c = topFirst[static_cast<std::size_t>(y * width + x)];
            raw.insert(raw.end(), {c.r, c.g, c.b, c.a});
        }
    }
    // The buffer is sized for the worst case. compress then overwrites size with the length
    // actually used, and the resize below cuts off the unused tail so that it does not end up in
    // the chunk.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<std::uint8_t> packed(size);
    compress(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()));
    packed.resize(size);
    chunk("IDAT", packed);
    chunk("IEND", {});
    return out;
}

TEST(PngCodecTest, DecodesTheFilesTopRowIntoTheImagesLastRow) {
    // The two rows differ in colour and alpha, so a flipped picture or a lost alpha channel both
    // show up.
    const Color32 top{255, 0, 0, 255}, bottom{0, 0, 255, 128};
    const auto png = HandMadePng(2, 2, {top, top, bottom, bottom});
    std::string error;
    const auto image = PngCodec::Decode(png, &error);
    ASSERT_TRUE(image) << error;
    EXPECT_EQ(image->Width(), 2);
    EXPECT_EQ(image->Height(), 2);
    EXPECT_EQ(image->GetPixel(0, 1), top);
    EXPECT_EQ(image->GetPixel(1, 0), bottom);
}

TEST(PngCodecTest, EncodesAndDecodesToTheSamePixels) {
    Image image(5, 3);
    // The four channels follow different formulas, so swapped channels, rows or columns would
    // change the result. Nothing overflows a byte: the largest red and green are 200, and the
    // smallest alpha is 255 - 160 = 95.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            image.SetPixel(x, y, {std::uint8_t(x * 50), std::uint8_t(y * 100), std::uint8_t(x + y), std::uint8_t(255 - x * 40)});
    const auto bytes = PngCodec::Encode(image);
    ASSERT_FALSE(bytes.empty());
    const auto back = PngCodec::Decode(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, image);

    // The process id in the name keeps test runs going on at the same time out of each other's
    // directory.
    const auto dir = std::filesystem::temp_directory_path() / ("qv-png-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(PngCodec::Save(image, dir / "a.png"));
    const auto loaded = PngCodec::Load(dir / "a.png");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(*loaded, image);
    EXPECT_FALSE(std::filesystem::exists(dir / "a.png.tmp"));
    std::filesystem::remove_all(dir);
}

// The colour type byte of the IHDR chunk: 2 RGB, 6 RGBA.
int PngColourType(const std::vector<std::uint8_t>& png) { return png.size() > 25 ? png[25] : -1; }

TEST(PngCodecTest, OpaquePicturesAreWrittenAsRgbOthersAsRgba) {
    Image opaque(4, 4, {10, 200, 30, 255});
    opaque.SetPixel(1, 2, {250, 0, 5, 255});
    Image translucent = opaque;
    // A single pixel with alpha 254 among sixteen is enough to require the alpha channel.
    translucent.SetPixel(3, 3, {1, 2, 3, 254});
    const auto rgb = PngCodec::Encode(opaque);
    const auto rgba = PngCodec::Encode(translucent);
    EXPECT_EQ(PngColourType(rgb), 2);
    EXPECT_EQ(PngColourType(rgba), 6);
    // Both read back as the same pixels; the RGB one with every alpha 255.
    EXPECT_EQ(PngCodec::Decode(rgb), opaque);
    EXPECT_EQ(PngCodec::Decode(rgba), translucent);
}

TEST(PngCodecTest, DecodedSizesAreCapped) {
    // A header claiming a side beyond the cap is refused before any pixel is allocated.
    auto png = HandMadePng(1, 1, {{1, 2, 3, 4}});
    const std::uint32_t side = Image::MaxDecodedSide + 1;
    // The width starts at byte 16, after the 8-byte signature, the 4-byte length and the 4-byte
    // chunk type.
    for (int i = 0; i < 4; ++i) png[16 + i] = static_cast<std::uint8_t>(side >> (24 - 8 * i));
    // The checksum has to match the altered header, or decoding could fail on it before the size
    // is looked at. It covers 17 bytes from the chunk type at 12, so it is stored at 12 + 17 = 29.
    const auto crc = static_cast<std::uint32_t>(crc32(0, png.data() + 12, 17));
    for (int i = 0; i < 4; ++i) png[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    std::string error;
    EXPECT_FALSE(PngCodec::Decode(png, &error));
    EXPECT_NE(error.find("size out of range"), std::string::npos) << error;
}

TEST(PngCodecTest, AFailedSaveKeepsTheOldPictureAndLeavesNoTemporary) {
    const auto dir = std::filesystem::temp_directory_path() / ("qv-png-fail-" + std::to_string(::getpid()));
    // Leftovers in a directory of the same name would upset the count of entries below.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const auto file = dir / "frame.png";
    const Image old(2, 2, {1, 2, 3, 255});
    ASSERT_TRUE(PngCodec::Save(old, file));
    const Image next(3, 3, {9, 9, 9, 255});
    using Step = AtomicFileWriter::Step;
    for (const Step failing : {Step::Write, Step::Sync, Step::Close, Step::Rename}) {
        // A full disk: the bytes, the flush or the close fail.
        AtomicFileWriter::SetFaultHookForTesting([failing](Step step, const std::filesystem::path&) {
            // A non-zero result makes that step fail with this error number, and 0 lets the step
            // proceed.
            return step == failing ? ENOSPC : 0;
        });
        std::string error;
        EXPECT_FALSE(PngCodec::Save(next, file, &error)) << static_cast<int>(failing);
        EXPECT_FALSE(error.empty());
        // The hook is set through a static function and outlives this loop pass, so it is cleared
        // before the next one and before the final save that must succeed.
        AtomicFileWriter::SetFaultHookForTesting({});
        EXPECT_EQ(PngCodec::Load(file), old);
        // The single entry is frame.png itself, so no temporary is left, whatever it would be
        // called.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1);
    }
    ASSERT_TRUE(PngCodec::Save(next, file));
    EXPECT_EQ(PngCodec::Load(file), next);
    std::filesystem::remove_all(dir);
}

TEST(PngCodecTest, RejectsDataThatIsNoPng) {
    // Half of this file ends after the header chunk but inside the image data, so the third bad
    // input looks like a PNG at first and then runs out.
    const auto good = HandMadePng(1, 1, {{1, 2, 3, 4}});
    const std::vector<std::vector<std::uint8_t>> bad = {
        {},
        {'h', 'e', 'l', 'l', 'o'},
        std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2)),
    };
    for (const auto& bytes : bad) {
        std::string error;
        EXPECT_FALSE(PngCodec::Decode(bytes, &error)) << bytes.size();
        EXPECT_FALSE(error.empty());
    }
    // An image without pixels has no PNG form, and an empty byte vector is how Encode reports
    // that.
    EXPECT_TRUE(PngCodec::Encode(Image()).empty());
    EXPECT_FALSE(PngCodec::Load("/nonexistent/none.png"));
}

} // namespace
} // namespace engine
