/*
 * Checks that the decode-failure picture is recognised, that SyncToAsync runs work on another
 * thread, and that half and quarter size textures are scaled correctly. The recognition tests
 * share one 8x8 picture built by Placeholder, while the scaling test compares the device's pixels,
 * fetched with ReadBack, against bilinear samples of the full-size image. Tests that need a
 * graphics device use the DeviceTextures fixture and are skipped without OpenGL; the others run
 * anywhere.
 */
#include "avatarclient/requests/DovinaAssetRequest.h"
#include "avatarclient/requests/TextureExtensions.h"
#include "engine/Graphics.h"
#include "engine/Image.h"
#include "engine/PngCodec.h"
#include "engine/Texture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <thread>

namespace qv {
namespace {

using T = DovinaAssetRequest::AssetType;

// Red stays at 255 while green and blue share the value PlaceholderGreen gives for the pixel's
// index, so the expected pattern comes from the code under test. The format is a parameter so that
// a test can vary it alone.
std::unique_ptr<engine::Texture2D> Placeholder(engine::TextureFormat format = engine::TextureFormat::RGB24) {
    auto texture = std::make_unique<engine::Texture2D>(8, 8, format, false);
    std::vector<engine::Color32> pixels(64);
    for (int i = 0; i < 64; ++i) {
        const auto g = static_cast<std::uint8_t>(TextureExtensions::PlaceholderGreen(i));
        pixels[static_cast<std::size_t>(i)] = {255, g, g, 255};
    }
    texture->SetPixels32(pixels);
    return texture;
}

// Reads a texture back through a render target (the device's copy).
std::vector<engine::Color32> ReadBack(engine::Texture2D& texture) {
    auto* target = engine::RenderTexture::GetTemporary(texture.Width(), texture.Height(), 0);
    auto* previous = engine::RenderTexture::Active();
    engine::Graphics::Blit(&texture, target);
    // ReadPixels copies from the active render target, so the target has to be active first. The
    // previous one is put back before the temporary target is released.
    engine::RenderTexture::SetActive(target);
    engine::Texture2D copy(texture.Width(), texture.Height(), engine::TextureFormat::RGBA32, false);
    copy.ReadPixels(engine::Rect(0, 0, static_cast<float>(texture.Width()), static_cast<float>(texture.Height())), 0, 0, false);
    engine::RenderTexture::SetActive(previous);
    engine::RenderTexture::ReleaseTemporary(target);
    return copy.GetPixels32();
}

TEST(TextureExtensions, TheDecodeFailurePictureIsRecognisedExactly) {
    EXPECT_TRUE(TextureExtensions::IsRedQuestionMark(Placeholder().get()));
    EXPECT_FALSE(TextureExtensions::IsRedQuestionMark(nullptr));
    // Same size and same pixels as the accepted picture; only the format differs.
    EXPECT_FALSE(TextureExtensions::IsRedQuestionMark(Placeholder(engine::TextureFormat::RGBA32).get())) << "the format test comes first";
    auto changed = Placeholder();
    // One altered pixel out of 64 must be enough for a rejection.
    changed->SetPixel(3, 5, engine::Color(1, 0.5f, 0.5f, 1));
    EXPECT_FALSE(TextureExtensions::IsRedQuestionMark(changed.get()));
    engine::Texture2D other(8, 4, engine::TextureFormat::RGB24, false);
    EXPECT_FALSE(TextureExtensions::IsRedQuestionMark(&other));
}

class DeviceTextures : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Graphics::Initialize();
        // A skip raised in SetUp also keeps the test body from running.
        if (engine::Graphics::Backend() != engine::GraphicsBackend::OpenGL) GTEST_SKIP() << "no OpenGL device";
    }
};

TEST(TextureExtensions, SyncToAsyncRunsOffTheCallingThreadAndCarriesValueOrError) {
    const auto caller = std::this_thread::get_id();
    auto where = TextureExtensions::SyncToAsync<std::thread::id>(std::function<std::thread::id()>([] { return std::this_thread::get_id(); }));
    EXPECT_NE(where.get(), caller);
    auto doubled = TextureExtensions::SyncToAsync<int, int>(std::function<int(int)>([](int v) { return v * 2; }), 21);
    EXPECT_EQ(doubled.get(), 42);
    // The exception is thrown on the worker, held in the future and rethrown by get() on the
    // calling thread.
    auto failed = TextureExtensions::SyncToAsync<int>(std::function<int()>([]() -> int { throw std::runtime_error("no pixels"); }));
    EXPECT_THROW(failed.get(), std::runtime_error);
}

TEST_F(DeviceTextures, AnUnreadablePlaceholderIsReadThroughARenderTarget) {
    auto texture = Placeholder();
    // The second argument drops the readable copy, which the assertion below confirms before the
    // recognition is tried.
    texture->Apply(false, true);
    ASSERT_FALSE(texture->IsReadable());
    EXPECT_TRUE(TextureExtensions::IsRedQuestionMark(texture.get()));
}

TEST_F(DeviceTextures, HalfAndQuarterTexturesMatchBilinearSamplesAtThePixelCentres) {
    // Odd sides make the divisions inexact: 1025x513 becomes 512x256 at half and 256x128 at
    // quarter size, so a scaled pixel does not line up with whole source pixels.
    engine::Image image(1025, 513);
    for (int y = 0; y < image.Height(); ++y) {
        for (int x = 0; x < image.Width(); ++x) {
            // Red and green ramp from 0 to 255 across the width and height. Blue is a checkerboard
            // of 8-pixel squares: (0,0) gives 40, (8,0) gives 200, (8,8) gives 40 again.
            image.Row(y)[x] = {static_cast<std::uint8_t>(x * 255 / 1024), static_cast<std::uint8_t>(y * 255 / 512),
                               static_cast<std::uint8_t>((x / 8 + y / 8) % 2 ? 200 : 40), 255};
        }
    }
    engine::Texture2D reference(1, 1, engine::TextureFormat::RGBA32, false);
    reference.SetFromImage(image);
    const auto bytes = engine::PngCodec::Encode(image);
    for (auto [type, divisor] : {std::pair{T::HalfTexture, 2}, std::pair{T::QuadTexture, 4}}) {
        SCOPED_TRACE(divisor);
        auto result = DovinaAssetRequest::RequestResult::FromBytes(bytes, type, true);
        auto* scaled = dynamic_cast<engine::Texture2D*>(result->GetTexture());
        ASSERT_NE(scaled, nullptr);
        const int width = 1025 / divisor, height = 513 / divisor;
        ASSERT_EQ(scaled->Width(), width);
        ASSERT_EQ(scaled->Height(), height);
        const auto pixels = ReadBack(*scaled);
        ASSERT_EQ(pixels.size(), static_cast<std::size_t>(width * height));
        int worst = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // Adding 0.5 samples at the pixel's centre: at width 512, pixel 0 is read at
                // 0.5/512 of the width.
                const engine::Color32 want = reference.GetPixelBilinear((x + 0.5f) / static_cast<float>(width), (y + 0.5f) / static_cast<float>(height));
                const auto& got = pixels[static_cast<std::size_t>(y * width + x)];
                worst = std::max({worst, std::abs(got.r - want.r), std::abs(got.g - want.g), std::abs(got.b - want.b)});
            }
        }
        // The largest difference in red, green or blue over the whole picture may be 3 levels out
        // of 255, which leaves room for rounding; alpha is not compared.
        EXPECT_LE(worst, 3);
    }
}

} // namespace
} // namespace qv
