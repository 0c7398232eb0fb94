// The encoder wrapper over a texture: its pixels, the mip chain it encodes, decoding through the
// native-style buffer calls, and the file it writes.
#include "contentfile/PVRTCEncoderWrapper.h"

#include "contentfile/PvrtcCodec.h"
#include "engine/Log.h"
#include "engine/Texture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace qv {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds a test picture row by row from y = 0: red grows with x, green with y, blue stays 77 and
// alpha 255. The integer division keeps both ramps below 255: at w = 64 the last column has red 63
// * 255 / 64 = 251.
std::unique_ptr<engine::Texture2D> Gradient(int w, int h) {
    auto texture = std::make_unique<engine::Texture2D>(w, h);
    std::vector<engine::Color32> pixels;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) pixels.emplace_back(static_cast<std::uint8_t>(x * 255 / w), static_cast<std::uint8_t>(y * 255 / h), 77, 255);
    }
    texture->SetPixels32(pixels);
    return texture;
}

TEST(PVRTCEncoderWrapper, KeepsWhatItIsGiven) {
    auto texture = Gradient(32, 16);
    PVRTCEncoderWrapper wrapper(texture.get(), 3, PVRTCCompressionQuality::ePVRTCHigh, true, true);
    EXPECT_EQ(wrapper.Texture(), texture.get());
    EXPECT_EQ(wrapper.TextureWidth(), 32);
    EXPECT_EQ(wrapper.TextureHeight(), 16);
    EXPECT_EQ(wrapper.MipLevels(), 3);
    EXPECT_EQ(wrapper.Quality(), PVRTCCompressionQuality::ePVRTCHigh);
    EXPECT_TRUE(wrapper.Premultiplied());
    EXPECT_TRUE(wrapper.Dither());
    // Built from a path, the wrapper holds no texture, and GetData then gives empty bytes instead
    // of failing.
    PVRTCEncoderWrapper fromFile("/data/atlas.pvr", 2);
    EXPECT_EQ(fromFile.FilePath(), "/data/atlas.pvr");
    EXPECT_EQ(fromFile.MipLevels(), 2);
    EXPECT_EQ(fromFile.Texture(), nullptr);
    EXPECT_TRUE(fromFile.GetData().empty());
    EXPECT_STREQ(PVRTCEncoderWrapper::CACHE_SUFFIX, "_cache");
    EXPECT_EQ(static_cast<int>(PVRTCCompressionQuality::eNumPVRTCModes), 5);
}

TEST(PVRTCEncoderWrapper, ImageBytesAreThePixelsInTheTexturesOrder) {
    engine::Texture2D texture(2, 1);
    texture.SetPixels32({{1, 2, 3, 4}, {5, 6, 7, 8}});
    PVRTCEncoderWrapper wrapper(&texture, 1, PVRTCCompressionQuality::ePVRTCFastest, false, false);
    EXPECT_EQ(wrapper.GetImageBytes(), (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(PVRTCEncoderWrapper, FlipChannelsReversesEachPixel) {
    const std::pair<Bytes, Bytes> cases[] = {
        {{}, {}}, {{1, 2, 3, 4}, {4, 3, 2, 1}}, {{1, 2, 3, 4, 9, 8, 7, 6}, {4, 3, 2, 1, 6, 7, 8, 9}}};
    // Taken by value: FlipChannels reverses the bytes in place, and the table is const.
    for (auto [in, expected] : cases) {
        Bytes& same = PVRTCEncoderWrapper::FlipChannels(in);
        // The result refers to the caller's own buffer, so the input order is gone after the call.
        EXPECT_EQ(&same, &in);
        EXPECT_EQ(in, expected);
    }
}

TEST(PVRTCEncoderWrapper, EncodesTheMipChainAndDecodesEachLevel) {
    auto texture = Gradient(64, 64);
    PVRTCEncoderWrapper wrapper(texture.get(), 3, PVRTCCompressionQuality::ePVRTCNormal, false, false);
    const Bytes data = wrapper.GetData();
    // At 4 bits per pixel a level takes w * h / 2 bytes: 2048 for 64 x 64, 512 for 32 x 32 and 128
    // for 16 x 16, largest first.
    ASSERT_EQ(data.size(), 2048u + 512u + 128u);
    std::int32_t size = -1;
    std::uint8_t* pixels = PVRTCEncoderWrapper::DecompressData(data, 64, 64, false, size);
    ASSERT_NE(pixels, nullptr);
    ASSERT_EQ(size, 64 * 64 * 4);
    const Bytes source = wrapper.GetImageBytes();
    double error = 0;
    // The encoding is lossy, so the check is on the mean difference per channel byte, not on
    // equality.
    for (int i = 0; i < size; ++i) error += std::abs(int(pixels[i]) - int(source[static_cast<std::size_t>(i)]));
    EXPECT_LT(error / size, 4.0);
    // Hands the buffer back; pixels must not be read after this.
    PVRTCEncoderWrapper::FreeCompressedDataPointer(pixels);

    // The second level starts right after the 2048 bytes of the first and is decoded with its own
    // halved sides.
    std::uint8_t* second = PVRTCEncoderWrapper::DecompressData(std::span(data).subspan(2048, 512), 32, 32, false, size);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(size, 32 * 32 * 4);
    PVRTCEncoderWrapper::FreeCompressedDataPointer(second);
    // Null is accepted, so the result of a failed decompression can be passed on unchecked.
    PVRTCEncoderWrapper::FreeCompressedDataPointer(nullptr);
}

TEST(PVRTCEncoderWrapper, WhatCannotBeALevelGivesNothing) {
    const Bytes level(32);
    struct Case {
        const char* name;
        std::size_t bytes;
        int w, h;
    };
    // An 8 x 8 level needs 32 bytes, so the first case is one byte short; a 16 x 16 level would
    // need 128. The others fail on a side, not on the byte count.
    const Case cases[] = {{"too few bytes", 31, 8, 8}, {"side not a power of two", 32, 6, 8}, {"no side", 32, 0, 8},
                          {"negative side", 32, -8, 8}, {"larger than its bytes", 32, 16, 16}};
    for (const Case& c : cases) {
        // A marker: on failure the out parameter must keep what the caller had in it.
        std::int32_t size = 1234;
        engine::LogCapture log;
        EXPECT_EQ(PVRTCEncoderWrapper::DecompressData(std::span(level).first(c.bytes), c.w, c.h, false, size), nullptr) << c.name;
        EXPECT_EQ(size, 1234) << c.name;
        EXPECT_TRUE(log.Contains("PVRTC")) << c.name;
    }
    // 24 is no power of two. Encoding then logs the reason and gives empty bytes instead of
    // throwing.
    auto odd = Gradient(24, 16);
    engine::LogCapture log;
    EXPECT_TRUE(PVRTCEncoderWrapper(odd.get(), 1, PVRTCCompressionQuality::ePVRTCFast, false, false).GetData().empty());
    EXPECT_TRUE(log.Contains("powers of two"));
}

TEST(PVRTCEncoderWrapper, EncodeToDiskWritesTheData) {
    auto texture = Gradient(16, 16);
    PVRTCEncoderWrapper wrapper(texture.get(), 2, PVRTCCompressionQuality::ePVRTCFast, false, false);
    const auto path = std::filesystem::temp_directory_path() / "qv_pvrtc_wrapper_test.pvr";
    // Clears a leftover of an earlier run, which could otherwise pass for this run's output.
    std::filesystem::remove(path);
    wrapper.EncodeToDisk(path.string());
    std::ifstream in(path, std::ios::binary);
    const Bytes written{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // GetData is asked again after the write, so this also needs repeated calls to give the same
    // bytes.
    EXPECT_EQ(written, wrapper.GetData());
    EXPECT_EQ(written.size(), 128u + 32u);
    std::filesystem::remove(path);
}

TEST(PVRTCEncoderWrapper, NativeReportsReachTheLog) {
    engine::LogCapture log;
    PVRTCEncoderWrapper::NativeDebugLog("encoder says hello");
    EXPECT_TRUE(log.Contains("encoder says hello"));
}

} // namespace
} // namespace qv
