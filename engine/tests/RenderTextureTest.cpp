// Textures on the CPU side (formats, blocks, raw bytes, PNG and JPEG), their upload and read-back,
// and the pool of temporary render textures.
#include "RenderTestUtil.h"

#include "engine/FrameStepper.h"
#include "engine/JpegCodec.h"
#include "engine/Log.h"
#include "engine/Loop.h"
#include "engine/PngCodec.h"

namespace {

using namespace engine;
using namespace rendertest;

// Channels a format lacks read back as 0 and a missing alpha as 1, so RFloat turns the input into
// (0.3, 0, 0, 1). Eight-bit channels are rounded to steps of 1/255 and may be off by half a step:
// 0.55 * 255 = 140.25 is stored as 140. Float formats must give the exact value back.
TEST(RenderTexture2D, FormatsKeepWhatTheyCanHold) {
    const Color in(0.3f, 0.55f, 0.8f, 0.25f);
    struct Case {
        TextureFormat format;
        Color expected;
        float tolerance;
        int bytes;
    };
    for (Case c : {Case{TextureFormat::RGBA32, in, 0.5f / 255, 4}, Case{TextureFormat::RGB24, {0.3f, 0.55f, 0.8f, 1.0f}, 0.5f / 255, 3},
                   Case{TextureFormat::RGBAFloat, in, 0.0f, 16}, Case{TextureFormat::RFloat, {0.3f, 0, 0, 1}, 0.0f, 4}}) {
        Texture2D t(3, 2, c.format, false);
        EXPECT_EQ(t.GetRawTextureData().size(), static_cast<std::size_t>(6 * c.bytes));
        t.SetPixel(2, 1, in);
        Color out = t.GetPixel(2, 1);
        EXPECT_NEAR(out.r, c.expected.r, c.tolerance);
        EXPECT_NEAR(out.g, c.expected.g, c.tolerance);
        EXPECT_NEAR(out.b, c.expected.b, c.tolerance);
        EXPECT_NEAR(out.a, c.expected.a, c.tolerance);
        // A pixel never written is black, with alpha 0 where the format stores alpha and 1 where
        // it does not.
        EXPECT_EQ(t.GetPixel(0, 0), Color(0, 0, 0, c.format == TextureFormat::RGBA32 || c.format == TextureFormat::RGBAFloat ? 0.0f : 1.0f));
    }
}

TEST(RenderTexture2D, BlocksTouchOnlyTheirPixelsAndAreCheckedForSize) {
    Texture2D t(4, 4, TextureFormat::RGBA32, false);
    LogCapture log;
    EXPECT_TRUE(t.SetPixels(1, 2, 2, 2, std::vector<Color>(4, Color::Red())));
    EXPECT_FALSE(t.SetPixels(3, 3, 2, 1, std::vector<Color>(2, Color::Green())));  // past the edge
    EXPECT_FALSE(t.SetPixels(0, 0, 2, 2, std::vector<Color>(3, Color::Green())));  // too few
    // The two refused calls must not have written part of their block. Pixel (3, 3) lies inside
    // the texture, so green there would show a half-done write.
    auto all = t.GetPixels();
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            bool inBlock = x >= 1 && x <= 2 && y >= 2;
            EXPECT_EQ(all[static_cast<std::size_t>(y * 4 + x)], inBlock ? Color::Red() : Color::Clear()) << x << "," << y;
        }
    }
    EXPECT_EQ(t.GetPixels(1, 2, 2, 2), std::vector<Color>(4, Color::Red()));
    // A block reaching past the edge gives an empty vector, not a clipped one: 3 + 2 = 5 is beyond
    // the width of 4, though pixel (3, 3) itself exists.
    EXPECT_TRUE(t.GetPixels(3, 3, 2, 2).empty());
}

TEST(RenderTexture2D, RawBytesInTheFormatsLayout) {
    Texture2D t(2, 1, TextureFormat::RGB24, false);
    LogCapture log;
    // Two RGB24 pixels need 2 * 3 = 6 bytes. Three bytes would fill one whole pixel, but the size
    // has to fit the whole texture.
    const std::uint8_t wrong[] = {1, 2, 3};
    EXPECT_FALSE(t.LoadRawTextureData(wrong));
    const std::uint8_t bytes[] = {255, 0, 0, 0, 0, 255};
    ASSERT_TRUE(t.LoadRawTextureData(bytes));
    EXPECT_EQ(t.GetPixel(0, 0), Color::Red());
    EXPECT_EQ(t.GetPixel(1, 0), Color::Blue());
    EXPECT_EQ(t.GetPixels32(), (std::vector<Color32>{{255, 0, 0, 255}, {0, 0, 255, 255}}));
}

TEST(RenderTexture2D, PngAndJpegLoadIntoTheirFormats) {
    Image image(5, 3);
    for (int y = 0; y < 3; ++y) {
        // Colours differ from pixel to pixel, so swapped rows or columns would show, and the
        // largest values, 240 and 200, still fit in a byte. Alpha 200 shows that transparency
        // survives.
        for (int x = 0; x < 5; ++x) image.SetPixel(x, y, {static_cast<std::uint8_t>(x * 60), static_cast<std::uint8_t>(y * 100), 90, 200});
    }
    Texture2D t(1, 1, TextureFormat::RGB24, false);
    ASSERT_TRUE(t.LoadImage(PngCodec::Encode(image)));
    EXPECT_EQ(t.Format(), TextureFormat::RGBA32);
    EXPECT_EQ(t.Width(), 5);
    EXPECT_EQ(t.ToImage(), image);
    EXPECT_EQ(PngCodec::Decode(t.EncodeToPNG()), image);

    Image flat(16, 16, {200, 40, 90, 255});
    ASSERT_TRUE(t.LoadImage(JpegCodec::Encode(flat, 95)));
    EXPECT_EQ(t.Format(), TextureFormat::RGB24);
    EXPECT_EQ(t.Height(), 16);
    // JPEG is lossy, so a channel may be a few steps off. Element 37 is pixel (5, 2), but in a
    // flat image any other would do.
    Color32 c = t.GetPixels32()[37];
    EXPECT_NEAR(c.r, 200, 4);
    EXPECT_NEAR(c.g, 40, 4);
    EXPECT_NEAR(c.b, 90, 4);

    LogCapture log;
    const std::uint8_t junk[] = {1, 2, 3, 4};
    EXPECT_FALSE(t.LoadImage(junk));
    EXPECT_EQ(t.Width(), 16);  // unchanged
}

// The edge lies at row 8, on the border between two of JPEG's 8 x 8 blocks, so each block is a
// single colour and decodes close to pure black or white. JPEG stores rows from the top, while y
// counts upwards here.
TEST(RenderTexture2D, JpegRowsKeepTheirOrder) {
    Image image(8, 16, {0, 0, 0, 255});
    for (int y = 8; y < 16; ++y) {
        for (int x = 0; x < 8; ++x) image.SetPixel(x, y, {255, 255, 255, 255});  // top half white
    }
    auto decoded = JpegCodec::Decode(JpegCodec::Encode(image, 95));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_GT(decoded->GetPixel(4, 14).r, 240);
    EXPECT_LT(decoded->GetPixel(4, 1).r, 15);
}

// The second argument of Apply gives up the pixels on the CPU side. GetPixels then returns
// nothing, while the native handle, already non-zero before the first Apply, stays valid for
// whoever stored it.
TEST(RenderTexture2D, NoLongerReadableAfterApplyAsked) {
    Texture2D t(2, 2, TextureFormat::RGBA32, false);
    std::uintptr_t handle = t.GetNativeTexturePtr();
    EXPECT_NE(handle, 0u);
    t.Apply(false, true);
    EXPECT_FALSE(t.IsReadable());
    LogCapture log;
    EXPECT_TRUE(t.GetPixels().empty());
    EXPECT_EQ(t.GetNativeTexturePtr(), handle);
}

TEST(RenderTexture2D, UploadedPixelsComeBackThroughABlit) {
    QV_REQUIRE_GL();
    // Odd width in RGB24: rows are not 4-byte aligned.
    for (TextureFormat f : {TextureFormat::RGB24, TextureFormat::RGBA32, TextureFormat::RGBAFloat}) {
        Texture2D t(5, 3, f, false);
        std::vector<Color> px;
        // Red climbs by 1/15 from pixel to pixel while green falls, so no two pixels are alike.
        // 1/15 is 17/255, which means the 8-bit formats hold these values without loss: pixel 4
        // has red 68.
        for (int i = 0; i < 15; ++i) px.push_back(Color(static_cast<float>(i) / 15.0f, 1.0f - static_cast<float>(i) / 15.0f, 0.5f, 1.0f));
        t.SetPixels(px);
        t.SetFilterMode(FilterMode::Point);
        t.Apply(false);
        std::uintptr_t handle = t.GetNativeTexturePtr();
        RenderTexture target(5, 3, 0, RenderTextureFormat::ARGBFloat);
        Graphics::Blit(&t, &target);
        Texture2D read(5, 3, TextureFormat::RGBAFloat, false);
        // ReadPixels takes its data from the active render texture. Nothing sets it between these
        // calls, so the read relies on Blit leaving its target active.
        read.ReadPixels(Rect(0, 0, 5, 3), 0, 0);
        // Reset before target goes out of scope at the end of the pass, or the active render
        // texture would be one that no longer exists.
        RenderTexture::SetActive(nullptr);
        for (int i = 0; i < 15; ++i) {
            Color got = read.GetPixel(i % 5, i / 5);
            EXPECT_NEAR(got.r, px[static_cast<std::size_t>(i)].r, 1.0f / 255) << "format " << static_cast<int>(f) << " pixel " << i;
            EXPECT_NEAR(got.g, px[static_cast<std::size_t>(i)].g, 1.0f / 255);
        }
        t.SetPixel(0, 0, Color::Black());
        t.Apply(false);
        EXPECT_EQ(t.GetNativeTexturePtr(), handle) << "a stable handle across uploads";
    }
}

TEST(RenderTexture2D, AMipmappedTextureDrawnSmallShowsTheMeanOfItsTexels) {
    QV_REQUIRE_GL();
    // An 8 x 8 black and white checker, drawn at 1 x 1 its last level is grey; left red and right
    // blue, drawn at 2 x 2 its level of that size keeps the halves apart.
    for (TextureFormat f : {TextureFormat::RGBA32, TextureFormat::RGB24}) {
        Texture2D checker(8, 8, f, true), halves(8, 8, f, true);
        std::vector<Color> a, b;
        for (int i = 0; i < 64; ++i) {
            // Column plus row decides the colour: (1, 0) is odd and white, (1, 1) even and black.
            // Half of the 64 texels are white, hence the mean of 0.5.
            a.push_back(((i % 8) + (i / 8)) % 2 ? Color::White() : Color::Black());
            b.push_back(i % 8 < 4 ? Color(1, 0, 0, 1) : Color(0, 0, 1, 1));
        }
        checker.SetPixels(a);
        halves.SetPixels(b);
        checker.Apply(false);
        halves.Apply(false);
        struct Case {
            Texture2D* texture;
            int size;
        };
        // The levels go 8, 4, 2, 1. In the 2 x 2 level a texel averages 4 x 4 texels, and as the
        // colours change at column 4, each of those blocks is purely red or blue.
        for (const Case& c : {Case{&checker, 1}, Case{&halves, 2}}) {
            RenderTexture target(c.size, c.size, 0, RenderTextureFormat::ARGBFloat);
            Graphics::Blit(c.texture, &target);
            Texture2D read(c.size, c.size, TextureFormat::RGBAFloat, false);
            read.ReadPixels(Rect(0, 0, static_cast<float>(c.size), static_cast<float>(c.size)), 0, 0);
            RenderTexture::SetActive(nullptr);
            if (c.size == 1) {
                const Color got = read.GetPixel(0, 0);
                EXPECT_NEAR(got.r, 0.5f, 2.0f / 255) << "format " << static_cast<int>(f);
                EXPECT_NEAR(got.b, 0.5f, 2.0f / 255);
            } else {
                for (int y = 0; y < 2; ++y) {
                    EXPECT_NEAR(read.GetPixel(0, y).r, 1.0f, 2.0f / 255) << "format " << static_cast<int>(f);
                    EXPECT_NEAR(read.GetPixel(0, y).b, 0.0f, 2.0f / 255);
                    EXPECT_NEAR(read.GetPixel(1, y).r, 0.0f, 2.0f / 255);
                    EXPECT_NEAR(read.GetPixel(1, y).b, 1.0f, 2.0f / 255);
                }
            }
        }
    }
}

TEST(RenderTexture2D, ReadPixelsClipsAndPlacesTheBlock) {
    QV_REQUIRE_GL();
    RenderTexture target(4, 4, 0);
    RenderTexture::SetActive(&target);
    Graphics::ClearRenderTarget(false, true, Color::Green());
    Texture2D t(6, 6, TextureFormat::RGBA32, false);
    t.ReadPixels(Rect(2, 2, 4, 4), 3, 1);  // 2 x 2 of the source exist, placed at (3, 1)
    RenderTexture::SetActive(nullptr);
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 6; ++x) {
            bool copied = x >= 3 && x < 5 && y >= 1 && y < 3;
            EXPECT_EQ(t.GetPixel(x, y), copied ? Color::Green() : Color::Clear()) << x << "," << y;
        }
    }
}

TEST(RenderTexturePool, ReusesFreeTexturesOfTheSameDescription) {
    // The pool is shared by the whole process, so it is emptied first; the counts below are
    // absolute.
    RenderTexture::ClearTemporaryPool();
    RenderTexture* a = RenderTexture::GetTemporary(64, 32, 24);
    RenderTexture* b = RenderTexture::GetTemporary(64, 32, 24);
    EXPECT_NE(a, b) << "one in use is not handed out twice";
    EXPECT_EQ(RenderTexture::TemporariesInUse(), 2);
    RenderTexture::ReleaseTemporary(a);
    EXPECT_EQ(RenderTexture::GetTemporary(64, 32, 24), a);
    struct Case {
        int w, h, depth;
        RenderTextureFormat format;
        int samples;
    };
    // With a free again, each case asks for something that differs in just one respect: height,
    // depth, format or samples. Handing out a would be wrong each time, however close the match.
    RenderTexture::ReleaseTemporary(a);
    for (Case c : {Case{64, 33, 24, RenderTextureFormat::ARGB32, 1}, Case{64, 32, 0, RenderTextureFormat::ARGB32, 1},
                   Case{64, 32, 24, RenderTextureFormat::ARGBHalf, 1}, Case{64, 32, 24, RenderTextureFormat::ARGB32, 4}}) {
        RenderTexture* other = RenderTexture::GetTemporary(c.w, c.h, c.depth, c.format, c.samples);
        EXPECT_NE(other, a);
        EXPECT_EQ(other->Width(), c.w);
        EXPECT_EQ(other->DepthBits(), c.depth);
        EXPECT_EQ(other->AntiAliasing(), c.samples);
        RenderTexture::ReleaseTemporary(other);
    }
    EXPECT_EQ(RenderTexture::GetTemporary(64, 32, 24), a);
    RenderTexture::ReleaseTemporary(a);
    RenderTexture::ReleaseTemporary(b);
    EXPECT_EQ(RenderTexture::TemporariesInUse(), 0);

    // The capture starts after the proper releases, so it sees just the two refused ones: a
    // texture that is already free and one the pool never handed out. Each logs one line.
    LogCapture log;
    RenderTexture::ReleaseTemporary(a);  // twice
    RenderTexture own(8, 8, 0);
    RenderTexture::ReleaseTemporary(&own);
    EXPECT_EQ(log.Lines().size(), 2u);
    RenderTexture::ClearTemporaryPool();
    EXPECT_EQ(RenderTexture::TemporariesFree(), 0);
}

TEST(RenderTexturePool, IdleTexturesGoAfterSomeFrames) {
    Scene scene;
    Loop loop(scene);
    FrameStepper stepper(loop);
    RenderTexture::ClearTemporaryPool();
    // This texture is free again at once, so the next request for 16 x 16 takes it back out. With
    // held in use, the 8 x 8 one is the single free texture.
    RenderTexture::ReleaseTemporary(RenderTexture::GetTemporary(16, 16));
    RenderTexture* held = RenderTexture::GetTemporary(16, 16);
    RenderTexture::ReleaseTemporary(RenderTexture::GetTemporary(8, 8));
    stepper.Step(3);
    // After three frames the free texture has been idle for less than the 5 allowed here, but for
    // longer than the 2 allowed below.
    RenderTexture::ReleaseIdleTemporaries(5);
    EXPECT_EQ(RenderTexture::TemporariesFree(), 1);
    RenderTexture::ReleaseIdleTemporaries(2);
    EXPECT_EQ(RenderTexture::TemporariesFree(), 0);
    EXPECT_EQ(RenderTexture::TemporariesInUse(), 1) << "textures in use are never dropped";
    RenderTexture::ReleaseTemporary(held);
    RenderTexture::ClearTemporaryPool();
}

// OpenGL cannot read pixels straight from a multisampled framebuffer; the samples have to be
// resolved into a single-sample image first. The test takes no step of its own for that, so
// ReadPixels must see the resolved colour.
TEST(RenderTexturePool, MultisampledTargetsResolveForReading) {
    QV_REQUIRE_GL();
    RenderTexture* t = RenderTexture::GetTemporary(8, 8, 24, RenderTextureFormat::ARGB32, 4);
    RenderTexture::SetActive(t);
    Graphics::ClearRenderTarget(true, true, Color(0, 0, 1, 1));
    Texture2D read(8, 8, TextureFormat::RGBA32, false);
    read.ReadPixels(Rect(0, 0, 8, 8), 0, 0);
    RenderTexture::SetActive(nullptr);
    EXPECT_EQ(read.GetPixel(7, 7), Color(0, 0, 1, 1));
    RenderTexture::ReleaseTemporary(t);
}

} // namespace
