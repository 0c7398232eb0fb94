// JPEG decoding of hostile data: sizes a few header bytes claim are refused before they size
// anything, and data that runs out before the picture does is an error.
#include "engine/Image.h"
#include "engine/JpegCodec.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace engine {
namespace {

Image Gradient(int width, int height) {
    Image image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.SetPixel(x, y, {std::uint8_t(x * 255 / width), std::uint8_t(y * 255 / height), 128, 255});
    return image;
}

// A small real JPEG whose frame header claims another size.
std::vector<std::uint8_t> ClaimingSize(std::uint16_t width, std::uint16_t height) {
    std::vector<std::uint8_t> jpeg = JpegCodec::Encode(Gradient(16, 16), 50);
    for (std::size_t i = 0; i + 8 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {  // baseline frame: length, precision, height, width
            jpeg[i + 5] = static_cast<std::uint8_t>(height >> 8);
            jpeg[i + 6] = static_cast<std::uint8_t>(height);
            jpeg[i + 7] = static_cast<std::uint8_t>(width >> 8);
            jpeg[i + 8] = static_cast<std::uint8_t>(width);
            return jpeg;
        }
    }
    ADD_FAILURE() << "no frame header";
    return jpeg;
}

TEST(JpegCodecTest, DecodesRowsInTheImagesOrderForOddAndEvenHeights) {
    for (const int height : {1, 2, 7, 16}) {
        // Grey, so that the colour planes' subsampling cannot blur the rows into each other.
        Image source(9, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < 9; ++x) {
                const auto v = static_cast<std::uint8_t>(y * 255 / height);
                source.SetPixel(x, y, {v, v, v, 255});
            }
        const auto decoded = JpegCodec::Decode(JpegCodec::Encode(source, 100));
        ASSERT_TRUE(decoded) << height;
        ASSERT_EQ(decoded->Width(), 9);
        ASSERT_EQ(decoded->Height(), height);
        for (int y = 0; y < height; ++y) {
            EXPECT_NEAR(decoded->GetPixel(4, y).g, source.GetPixel(4, y).g, 12) << "row " << y;
            EXPECT_EQ(decoded->GetPixel(4, y).a, 255);
        }
    }
}

TEST(JpegCodecTest, HostileFilesAreRefusedWithAReason) {
    const std::vector<std::uint8_t> real = JpegCodec::Encode(Gradient(16, 16), 50);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* reason;
    };
    const Case cases[] = {
        // A few hundred bytes claiming 16000 x 16000 (a gigabyte of pixels): the data runs out.
        {"claims a large picture", ClaimingSize(16000, 16000), "remature end"},
        {"claims a side beyond the cap", ClaimingSize(Image::MaxDecodedSide + 1, 16), "size out of range"},
        {"claims a zero width", ClaimingSize(0, 16), ""},
        {"cut in half", std::vector<std::uint8_t>(real.begin(), real.begin() + static_cast<long>(real.size() / 2)),
         "remature end"},
        {"only the start marker", {0xFF, 0xD8, 0xFF}, ""},
        {"not a JPEG", {'G', 'I', 'F', '8'}, "not a JPEG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_LT(c.bytes.size(), 2000u);
        std::string error;
        EXPECT_FALSE(JpegCodec::Decode(c.bytes, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

} // namespace
} // namespace engine
