// The picture effects of the global post-render shader and the blit shaders, each judged by what
// it must do to a known picture.
#include "RenderTestUtil.h"

#include <functional>
#include <string>

namespace {

using namespace engine;
using namespace rendertest;

// Both sizes divide by 16, so the checks of 8 and the blocks of 16 used by the pixel fade fit
// without a remainder. The left half is 64 wide, or eight checks.
constexpr int W = 128, H = 96;
const char* kPost = "Quorvane/QuorvaneMobile-GlobalPostRender-CG";
// Each name is joined with "_ON" or "_OFF" to form a shader keyword, so the spelling has to match
// the shader's, "Sevents" included.
const char* kFamilies[] = {"FXAA", "Vignette", "BlackAndWhite", "Sepia", "Bloom", "Sevents", "Blur", "Fade", "FadeP", "FadeBl"};

// Left half: white and dark checks of 8 pixels; right half: a colour ramp (red across, blue up),
// with some green everywhere so that every corner is lit.
std::unique_ptr<Texture2D> MakePicture() {
    auto t = std::make_unique<Texture2D>(W, H, TextureFormat::RGBA32, false);
    std::vector<Color> px;
    // Rows outside, columns inside: Picture::At relies on this order when it indexes y * W + x.
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            if (x < W / 2) {
                // White where the tile numbers add up to an even number: pixel (0, 0) is white,
                // while (9, 1) is in tile (1, 0) and dark.
                bool white = ((x / 8) + (y / 8)) % 2 == 0;
                px.push_back(white ? Color(0.95f, 0.95f, 0.95f) : Color(0.1f, 0.1f, 0.1f));
            } else {
                // Dividing by the last index makes the ramp reach both ends: x 64 gives 0 and x
                // 127 gives 63 / 63 = 1, so the corner (127, 95) is (1, 0.4, 1).
                float u = static_cast<float>(x - W / 2) / (W / 2 - 1), v = static_cast<float>(y) / (H - 1);
                px.push_back(Color(u, 0.4f, v));
            }
        }
    }
    t->SetPixels(px);
    // Point filtering keeps neighbouring checks from mixing when they are sampled, so softened
    // edges come from the effect under test.
    t->SetFilterMode(FilterMode::Point);
    t->Apply(false);
    return t;
}

struct Picture {
    std::vector<Color> px;
    // Without a bounds check: x must stay below W and y below H.
    Color At(int x, int y) const { return px[static_cast<std::size_t>(y * W + x)]; }
};

Picture Process(Texture2D& source, Material& material) {
    // The same size as the test pictures, so an output pixel can be compared with the input pixel
    // at the same place.
    RenderTexture* out = RenderTexture::GetTemporary(W, H);
    Graphics::Blit(&source, out, material);
    Texture2D read(W, H, TextureFormat::RGBA32, false);
    read.ReadPixels(Rect(0, 0, W, H), 0, 0);  // Blit left `out` active
    // The target is made inactive before it goes back to the pool, where a later GetTemporary may
    // hand it out again.
    RenderTexture::SetActive(nullptr);
    RenderTexture::ReleaseTemporary(out);
    return {read.GetPixels()};
}

// Every effect off, as the post-processing pass starts.
Material AllOff() {
    Material m(kPost);
    for (const char* f : kFamilies) {
        // A family is a pair of keywords of which one should be on. The _ON half is cleared first
        // so that both are never set together.
        m.DisableKeyword(std::string(f) + "_ON");
        m.EnableKeyword(std::string(f) + "_OFF");
    }
    // A fade of 1 means the untouched picture, so a case that turns on a fade family without
    // setting _Fade should change nothing.
    m.SetFloat("_Fade", 1.0f);
    return m;
}

// Sum of absolute differences between horizontal neighbours over the checks.
float EdgeContrast(const Picture& p) {
    float sum = 0.0f;
    for (int y = 0; y < H; ++y) {
        // Starts at 1 to have a left neighbour and stops before W / 2, so the jump from the checks
        // to the ramp is not counted.
        for (int x = 1; x < W / 2; ++x) sum += std::fabs(Luma(p.At(x, y)) - Luma(p.At(x - 1, y)));
    }
    return sum;
}

float MeanLuma(const Picture& p) {
    float s = 0.0f;
    for (const Color& c : p.px) s += Luma(c);
    return s / static_cast<float>(p.px.size());
}

float MaxDiff(const Picture& a, const Picture& b) {
    float d = 0.0f;
    for (std::size_t i = 0; i < a.px.size(); ++i) {
        // Takes the largest difference of any colour channel and ignores alpha. Both pictures must
        // have the same size, since the loop runs over the first.
        d = std::max({d, std::fabs(a.px[i].r - b.px[i].r), std::fabs(a.px[i].g - b.px[i].g), std::fabs(a.px[i].b - b.px[i].b)});
    }
    return d;
}

// One and a half steps of an 8-bit channel: a rounding difference of one step passes and a
// difference of two does not.
constexpr float BYTE = 1.5f / 255.0f;

struct EffectCase {
    // Becomes part of the test's name, so it must be unique within the table and contain only
    // letters, digits or underscores.
    std::string name;
    std::function<void(Material&)> setup;
    std::function<void(const Picture& before, const Picture& after)> check;
};

class RenderEffects : public ::testing::TestWithParam<EffectCase> {};

TEST_P(RenderEffects, ChangesThePictureAsItShould) {
    QV_REQUIRE_GL();
    auto source = MakePicture();
    Material plain = AllOff();
    // The reference goes through the same pass with the effects off, not straight from the source.
    // Rounding and sampling are then the same on both sides, and what differs is the effect.
    Picture before = Process(*source, plain);
    Material m = AllOff();
    GetParam().setup(m);
    Picture after = Process(*source, m);
    GetParam().check(before, after);
}

void On(Material& m, const char* family) {
    // The opposite of AllOff for one family. Without this line both halves of the pair would be
    // set.
    m.DisableKeyword(std::string(family) + "_OFF");
    m.EnableKeyword(std::string(family) + "_ON");
}

const EffectCase kCases[] = {
    {"AllOffKeepsThePicture", [](Material&) {},
     [](const Picture& b, const Picture& a) { EXPECT_LE(MaxDiff(a, b), BYTE); }},
    {"BlackAndWhiteIsGreyOfTheSameLuminance", [](Material& m) { On(m, "BlackAndWhite"); },
     [](const Picture& b, const Picture& a) {
         // ASSERT leaves the check at the first bad pixel, where EXPECT could print thousands of
         // messages.
         for (std::size_t i = 0; i < a.px.size(); ++i) {
             ASSERT_NEAR(a.px[i].r, a.px[i].g, BYTE);
             ASSERT_NEAR(a.px[i].g, a.px[i].b, BYTE);
             ASSERT_NEAR(a.px[i].r, Luma(b.px[i]), 2 * BYTE);
         }
     }},
    {"SepiaIsBrownish", [](Material& m) { On(m, "Sepia"); },
     [](const Picture&, const Picture& a) {
         for (const Color& c : a.px) {
             // Red may lie under green by a rounding step, but green must be strictly above blue.
             ASSERT_GE(c.r + BYTE, c.g);
             ASSERT_GT(c.g, c.b);
         }
         // Even the bluest pixel turns warm.
         Color corner = a.At(W - 1, H - 1);
         // This pixel starts with red and blue both at 1, so the difference has to come from the
         // effect.
         EXPECT_GT(corner.r, corner.b + 0.1f);
     }},
    {"VignetteDarkensCornersNotTheCentre", [](Material& m) { On(m, "Vignette"); },
     [](const Picture& b, const Picture& a) {
         for (auto [x, y] : {std::pair{0, 0}, std::pair{W - 1, 0}, std::pair{0, H - 1}, std::pair{W - 1, H - 1}}) {
             // Relative to the plain picture, because the corners differ in brightness: (0, 0)
             // lies in a white check and (0, 95) in a dark one.
             EXPECT_LT(Luma(a.At(x, y)), 0.6f * Luma(b.At(x, y))) << x << "," << y;
         }
         EXPECT_NEAR(Luma(a.At(W / 2, H / 2)), Luma(b.At(W / 2, H / 2)), 2 * BYTE);
     }},
    {"BlurLowersEdgeContrast", [](Material& m) { On(m, "Blur"); },
     [](const Picture& b, const Picture& a) {
         EXPECT_LT(EdgeContrast(a), 0.7f * EdgeContrast(b));
         // Blurring spreads light without adding or removing it, so the mean must hold while the
         // edges soften.
         EXPECT_NEAR(MeanLuma(a), MeanLuma(b), 0.02f);
     }},
    {"BloomOnlyBrightens", [](Material& m) { On(m, "Bloom"); },
     [](const Picture& b, const Picture& a) {
         // No pixel may get darker, apart from rounding. The pixel (9, 1) checked afterwards lies
         // in a dark check, one column in from a white one.
         for (std::size_t i = 0; i < a.px.size(); ++i) ASSERT_GE(Luma(a.px[i]) + BYTE, Luma(b.px[i]));
         // Dark checks next to white ones glow.
         EXPECT_GT(Luma(a.At(9, 1)), Luma(b.At(9, 1)) + 0.05f);
     }},
    {"SeventiesIsWarmAndFlat", [](Material& m) { On(m, "Sevents"); },
     [](const Picture& b, const Picture& a) {
         float lo = 1, hi = 0, loB = 1, hiB = 0, warmth = 0, warmthB = 0;
         for (std::size_t i = 0; i < a.px.size(); ++i) {
             lo = std::min(lo, Luma(a.px[i])), hi = std::max(hi, Luma(a.px[i]));
             loB = std::min(loB, Luma(b.px[i])), hiB = std::max(hiB, Luma(b.px[i]));
             warmth += a.px[i].r - a.px[i].b, warmthB += b.px[i].r - b.px[i].b;
         }
         // A flat look means a smaller span between darkest and brightest, with the darkest
         // raised; the two checks together rule out a picture that was merely darkened.
         EXPECT_LT(hi - lo, 0.9f * (hiB - loB));
         EXPECT_GT(lo, loB);
         // The warmth sums run over the whole picture, so this asks for a mean rise of 0.1 in red
         // minus blue.
         EXPECT_GT(warmth, warmthB + 0.1f * static_cast<float>(a.px.size()));
     }},
    {"FadeMovesTowardsTheColour",
     [](Material& m) {
         On(m, "Fade");
         m.SetFloat("_Fade", 0.25f);
         m.SetColor("_Color", Color(1, 0, 0, 1));
     },
     [](const Picture& b, const Picture& a) {
         for (std::size_t i = 0; i < a.px.size(); ++i) {
             // A quarter picture and three quarters colour: a white check of 0.95 ends at red
             // 0.9875 and green 0.2375.
             Color want = Color::Lerp(Color(1, 0, 0, 1), b.px[i], 0.25f);
             ASSERT_NEAR(a.px[i].r, want.r, 2 * BYTE);
             ASSERT_NEAR(a.px[i].g, want.g, 2 * BYTE);
             ASSERT_NEAR(a.px[i].b, want.b, 2 * BYTE);
         }
     }},
    {"FadeOfOneShowsThePicture",
     [](Material& m) {
         On(m, "Fade");
         // _Fade stays at the 1 set by AllOff. The strong red is there to show up if any of the
         // colour leaks in.
         m.SetColor("_Color", Color(1, 0, 0, 1));
     },
     [](const Picture& b, const Picture& a) { EXPECT_LE(MaxDiff(a, b), BYTE); }},
    {"FadeOfZeroIsTheColour",
     [](Material& m) {
         On(m, "Fade");
         m.SetFloat("_Fade", 0.0f);
         m.SetColor("_Color", Color(0, 0, 0, 1));
     },
     [](const Picture&, const Picture& a) {
         // Channels are not negative, so a bound on their sum bounds each of them too.
         for (const Color& c : a.px) ASSERT_LE(c.r + c.g + c.b, BYTE);
     }},
    {"PixelFadeMakesBlocksOfPixelSizeFar",
     [](Material& m) {
         On(m, "FadeP");
         m.SetFloat("_Fade", 0.0f);
         m.SetFloat("_PixelSizeFar", 16.0f);
         m.SetColor("_Color", Color::White());
     },
     [](const Picture& b, const Picture& a) {
         for (int y = 0; y < H; ++y) {
             // Integer division snaps to the lower left pixel of the block: x 37 becomes 2 * 16 =
             // 32. The comparison is exact, as one block has to come from a single sample.
             for (int x = 0; x < W; ++x) ASSERT_EQ(a.At(x, y), a.At(x / 16 * 16, y / 16 * 16)) << x << "," << y;
         }
         EXPECT_GT(MaxDiff(a, b), 0.1f);
     }},
    {"PixelFadeOfOneShowsThePicture",
     [](Material& m) {
         On(m, "FadeP");
         // A large block size with the fade still at 1: the blocks must not show yet.
         m.SetFloat("_PixelSizeFar", 100.0f);
         m.SetColor("_Color", Color::White());
     },
     [](const Picture& b, const Picture& a) { EXPECT_LE(MaxDiff(a, b), BYTE); }},
    {"BlurFadeOfZeroBlurs",
     [](Material& m) {
         On(m, "FadeBl");
         m.SetFloat("_Fade", 0.0f);
     },
     [](const Picture& b, const Picture& a) { EXPECT_LT(EdgeContrast(a), 0.6f * EdgeContrast(b)); }},
    {"BlurFadeOfOneShowsThePicture", [](Material& m) { On(m, "FadeBl"); },
     [](const Picture& b, const Picture& a) { EXPECT_LE(MaxDiff(a, b), BYTE); }},
};

INSTANTIATE_TEST_SUITE_P(GlobalPostRender, RenderEffects, ::testing::ValuesIn(kCases),
                         [](const auto& p) { return p.param.name; });

TEST(RenderFxaa, SmoothsAStaircaseAndLeavesFlatAreas) {
    QV_REQUIRE_GL();
    // A hard diagonal edge: white below the line y = x / 2.
    auto stairs = std::make_unique<Texture2D>(W, H, TextureFormat::RGBA32, false);
    std::vector<Color> px;
    for (int y = 0; y < H; ++y) {
        // In row y the white starts at x = 2y + 1, so the edge moves two pixels per row and leaves
        // the picture after 64 rows.
        for (int x = 0; x < W; ++x) px.push_back(2 * y < x ? Color::White() : Color::Black());
    }
    stairs->SetPixels(px);
    stairs->SetFilterMode(FilterMode::Point);
    stairs->Apply(false);
    Material plain = AllOff(), fxaa = AllOff();
    On(fxaa, "FXAA");
    Picture b = Process(*stairs, plain), a = Process(*stairs, fxaa);
    auto between = [](const Picture& p) {
        int n = 0;
        // Counts pixels that are neither nearly black nor nearly white; the plain picture has
        // none, so any found come from the smoothing.
        for (const Color& c : p.px) n += (Luma(c) > 0.1f && Luma(c) < 0.9f) ? 1 : 0;
        return n;
    };
    EXPECT_EQ(between(b), 0);
    // The edge has W / 2 = 64 steps, so this asks for more than one in-between pixel per step on
    // average.
    EXPECT_GT(between(a), W / 2) << "the steps get in-between shades";
    // Corners far from the edge must stay exactly white and black.
    EXPECT_EQ(a.At(W - 1, 0), Color::White());
    EXPECT_EQ(a.At(0, H - 1), Color::Black());
}

TEST(RenderBlitShaders, GreyAndSepiaPacksMatchTheirKeywordEffects) {
    QV_REQUIRE_GL();
    auto source = MakePicture();
    struct Case {
        const char* shader;
        const char* family;
    };
    for (Case c : {Case{"Quorvane/QuorvaneMobile-BLIT-BlackAndWhite-CG", "BlackAndWhite"},
                   Case{"Quorvane/QuorvaneMobile-BLIT-SEPIA-CG", "Sepia"}, Case{"Quorvane/QuorvaneMobile-BLIT-CG", nullptr}}) {
        Material pack(c.shader);
        Material post = AllOff();
        // The plain blit has no family and is compared with the pass that has every effect off.
        if (c.family) On(post, c.family);
        EXPECT_LE(MaxDiff(Process(*source, pack), Process(*source, post)), BYTE) << c.shader;
    }
}

TEST(RenderBlitShaders, TextureScaleAndOffsetMoveTheSampling) {
    QV_REQUIRE_GL();
    // Two texels: red on the left, green on the right.
    Texture2D two(2, 1, TextureFormat::RGB24, false);
    two.SetPixels({Color::Red(), Color::Green()});
    two.SetFilterMode(FilterMode::Point);
    two.Apply(false);
    Material m("Quorvane/QuorvaneMobile-SimpleTexture-CG");
    m.SetMainTexture(&two);
    auto quad = MakeQuad(-1, -1, 1, 1);
    RenderTexture target(4, 2, 0);
    struct Case {
        Vector2 scale, offset;
        Color left, right;
    };
    // Pixel centres of the first and last column lie at u 0.125 and 0.875. An offset of 0.5 moves
    // them to 0.625, green, and 1.375, which wraps round to 0.375, red. A scale of 0.5 gives
    // 0.0625 and 0.4375, both red, and adding the offset moves both into green.
    for (Case c : {Case{{1, 1}, {0, 0}, Color::Red(), Color::Green()}, Case{{1, 1}, {0.5f, 0}, Color::Green(), Color::Red()},
                   Case{{0.5f, 1}, {0, 0}, Color::Red(), Color::Red()}, Case{{0.5f, 1}, {0.5f, 0}, Color::Green(), Color::Green()}}) {
        m.SetTextureScale("_MainTex", c.scale);
        m.SetTextureOffset("_MainTex", c.offset);
        RenderTexture::SetActive(&target);
        // The target is reused, so the clear keeps a draw that did nothing from passing on the
        // picture of the previous case.
        Graphics::ClearRenderTarget(true, true, Color::Black());
        // The quad from -1 to 1 with an identity matrix covers the whole target.
        Graphics::DrawMeshNow(*quad, Matrix4x4::Identity(), m);
        Texture2D read(4, 2, TextureFormat::RGBA32, false);
        read.ReadPixels(Rect(0, 0, 4, 2), 0, 0);
        RenderTexture::SetActive(nullptr);
        EXPECT_EQ(read.GetPixel(0, 0), c.left) << c.scale.x << " " << c.offset.x;
        EXPECT_EQ(read.GetPixel(3, 1), c.right) << c.scale.x << " " << c.offset.x;
    }
}

} // namespace
