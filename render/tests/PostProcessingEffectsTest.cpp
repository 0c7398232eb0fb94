// Each keyword effect of the global post-render material, switched on the preview renderer's
// material and seen in the frames it finishes: what each one must do to a known picture.
#include "RenderStage.h"

#include <cmath>
#include <functional>
#include <initializer_list>
#include <utility>
#include <string>

namespace qv {
namespace {

using namespace rendertest;
using engine::Color32;
using engine::Image;

// Renders a tilted pattern once through the plain copying pass, once through the global material
// with its effects off, and then once per entry of a case table. An entry's setup switches
// keywords and values on the one material that the cases share, and its check gets the effect-free
// picture and the new one. Because the material is shared, the loop puts it back before each
// setup, so an entry states only what it changes. The helpers reduce a picture to a few numbers,
// and the checks hold those or single pixels to bounds instead of exact values.
constexpr int SIZE = 128;

// The weights add up to 1, so the result keeps the 0 to 255 range of the channels; pure green, for
// example, gives 0.587 * 255, about 150.
float Luma(Color32 c) { return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b; }

// Sum of the squared differences between neighbouring pixels: how sharp the edges are. (A
// blur keeps the plain sum of differences across an edge; it lowers the squares.)
double Detail(const Image& image) {
    double sum = 0;
    // An edge of 100 in one step adds 10000, while the same edge spread over four steps of 25 adds
    // 4 * 625 = 2500.
    const auto sq = [](int d) { return static_cast<double>(d) * d; };
    // Both loops stop one short because each pixel is compared with its neighbours at x + 1 and y
    // + 1.
    for (int y = 0; y + 1 < image.Height(); ++y) {
        for (int x = 0; x + 1 < image.Width(); ++x) {
            Color32 p = image.GetPixel(x, y), r = image.GetPixel(x + 1, y), u = image.GetPixel(x, y + 1);
            sum += sq(p.r - r.r) + sq(p.g - r.g) + sq(p.b - r.b);
            sum += sq(p.r - u.r) + sq(p.g - u.g) + sq(p.b - u.b);
        }
    }
    return sum;
}

struct Mean {
    double r = 0, g = 0, b = 0;
};

// The image must hold at least one pixel, as the sums are divided by the pixel count.
Mean MeanOf(const Image& image) {
    Mean m;
    for (const Color32& c : image.Pixels()) m.r += c.r, m.g += c.g, m.b += c.b;
    const double n = static_cast<double>(image.Pixels().size());
    return {m.r / n, m.g / n, m.b / n};
}

// The standard deviation of the brightness, taken in one pass as the mean of the squares less the
// square of the mean. Half the pixels at 0 and half at 200 give sqrt(20000 - 10000) = 100.
double LumaSpread(const Image& image) {
    double sum = 0, sq = 0;
    for (const Color32& c : image.Pixels()) sum += Luma(c), sq += Luma(c) * Luma(c);
    const double n = static_cast<double>(image.Pixels().size());
    return std::sqrt(sq / n - (sum / n) * (sum / n));
}

float MinLuma(const Image& image) {
    // Starts at the highest brightness there is, so the first darker pixel replaces it.
    float m = 255;
    for (const Color32& c : image.Pixels()) m = std::min(m, Luma(c));
    return m;
}

// Whether the picture is one colour within two pixels of (x, y).
bool Flat(const Image& image, int x, int y) {
    const Color32 c = image.GetPixel(x, y);
    for (int dy = -2; dy <= 2; ++dy) {
        for (int dx = -2; dx <= 2; ++dx) {
            // At the border the window reads the edge pixels again instead of leaving the image:
            // for x = 0, the offsets -2 and -1 both read column 0.
            const int px = std::clamp(x + dx, 0, image.Width() - 1), py = std::clamp(y + dy, 0, image.Height() - 1);
            if (image.GetPixel(px, py) != c) return false;
        }
    }
    return true;
}

// A pixel of some brightness close to a corner.
std::pair<int, int> BrightNear(const Image& image, int cornerX, int cornerY) {
    // Goes through the rows 1 to 7 steps in from the corner, each from the side edge to at most d
    // pixels in, and takes the first pixel that is bright enough.
    for (int d = 1; d < 8; ++d) {
        for (int i = 0; i <= d; ++i) {
            const int x = cornerX == 0 ? i : SIZE - 1 - i, y = cornerY == 0 ? d : SIZE - 1 - d;
            if (Luma(image.GetPixel(x, y)) > 60) return {x, y};
        }
    }
    // With nothing above 60 the corner itself comes back, however dark. On a black pixel the
    // vignette check then fails, since 0 is not less than 0.45 * 0.
    return {cornerX, cornerY};
}

// Gathers the largest channel difference and reports it once, not once per pixel. The loops run
// over the size of a, so b must be at least as large.
void ExpectSame(const Image& a, const Image& b, int tolerance) {
    int worst = 0;
    for (int y = 0; y < a.Height(); ++y) {
        for (int x = 0; x < a.Width(); ++x) worst = std::max(worst, MaxChannelDifference(a.GetPixel(x, y), b.GetPixel(x, y)));
    }
    EXPECT_LE(worst, tolerance);
}

// Blocks are counted from pixel (0, 0), and a part of a block at the far edges is not looked at:
// with blocks of 10 in a picture of 128, the last 8 columns and rows are left out. A difference of
// 1 within a block passes as rounding.
bool BlockConstant(const Image& image, int block) {
    for (int by = 0; by + block <= image.Height(); by += block) {
        for (int bx = 0; bx + block <= image.Width(); bx += block) {
            const Color32 first = image.GetPixel(bx, by);
            for (int y = by; y < by + block; ++y) {
                for (int x = bx; x < bx + block; ++x) {
                    if (MaxChannelDifference(image.GetPixel(x, y), first) > 1) return false;
                }
            }
        }
    }
    return true;
}

// The name goes into the failure trace, since the checks themselves print pixel positions at most.
struct EffectCase {
    std::string name;
    std::function<void(engine::Material&)> setup;
    std::function<void(const Image& plain, const Image& out)> check;
};

// The keywords come in ON and OFF pairs. Both have to be set, so that just one of the two is
// enabled afterwards.
void On(engine::Material& m, const std::string& effect) {
    m.EnableKeyword(effect + "_ON");
    m.DisableKeyword(effect + "_OFF");
}

std::vector<EffectCase> Cases() {
    return {
        {"FXAA: the stair-stepped edges change, flat areas do not", [](engine::Material& m) { On(m, "FXAA"); },
         [](const Image& plain, const Image& out) {
             int changedEdges = 0;
             for (int y = 0; y < SIZE; ++y) {
                 for (int x = 0; x < SIZE; ++x) {
                     const int d = MaxChannelDifference(plain.GetPixel(x, y), out.GetPixel(x, y));
                     // Flatness is judged on the plain picture, so any pixel with another colour
                     // within two pixels counts as an edge. Edge pixels that change by 8 or less
                     // are neither counted nor refused.
                     if (Flat(plain, x, y)) {
                         // A failed ASSERT only returns from this lambda; the loop in the test
                         // goes on with the next case.
                         ASSERT_LE(d, 1) << x << "," << y;
                     } else if (d > 8) {
                         ++changedEdges;
                     }
                 }
             }
             EXPECT_GT(changedEdges, 100);
         }},
        {"Vignette: darker corners, the centre as it was", [](engine::Material& m) { On(m, "Vignette"); },
         [](const Image& plain, const Image& out) {
             for (auto [cx, cy] : std::initializer_list<std::pair<int, int>>{{0, 0}, {SIZE - 1, 0}, {0, SIZE - 1}, {SIZE - 1, SIZE - 1}}) {
                 const auto [x, y] = BrightNear(plain, cx, cy);
                 // A ratio needs a pixel with some brightness to lose, hence the search for one: a
                 // plain brightness of 100 must end below 45.
                 EXPECT_LT(Luma(out.GetPixel(x, y)), 0.45f * Luma(plain.GetPixel(x, y))) << x << "," << y;
             }
             // These coordinates are the centre for a SIZE of 128 and have to move with it.
             EXPECT_LE(MaxChannelDifference(out.GetPixel(64, 64), plain.GetPixel(64, 64)), 1);
         }},
        {"BlackAndWhite: grey of the same brightness", [](engine::Material& m) { On(m, "BlackAndWhite"); },
         [](const Image& plain, const Image& out) {
             // A step of 7 does not divide the row length of 128, so the sampled columns shift
             // from row to row.
             for (int i = 0; i < SIZE * SIZE; i += 7) {
                 const Color32 c = out.Pixels()[static_cast<std::size_t>(i)];
                 ASSERT_LE(std::max({std::abs(c.r - c.g), std::abs(c.g - c.b)}), 1);
                 // The line above holds the channels together, so red alone can stand for the grey
                 // value here.
                 ASSERT_NEAR(c.r, Luma(plain.Pixels()[static_cast<std::size_t>(i)]), 2.0f);
             }
         }},
        {"Sepia: the sepia tone of each pixel", [](engine::Material& m) { On(m, "Sepia"); },
         [](const Image& plain, const Image& out) {
             for (int i = 0; i < SIZE * SIZE; i += 7) {
                 const Color32 p = plain.Pixels()[static_cast<std::size_t>(i)], c = out.Pixels()[static_cast<std::size_t>(i)];
                 // Bright pixels run past the channel range and are cut off: white gives 255 *
                 // 1.351, about 344, so 255 in red, but 255 * 0.937, about 239, in blue.
                 const float r = std::min(255.0f, 0.393f * p.r + 0.769f * p.g + 0.189f * p.b);
                 const float g = std::min(255.0f, 0.349f * p.r + 0.686f * p.g + 0.168f * p.b);
                 const float b = std::min(255.0f, 0.272f * p.r + 0.534f * p.g + 0.131f * p.b);
                 ASSERT_NEAR(c.r, r, 3.0f);
                 ASSERT_NEAR(c.g, g, 3.0f);
                 ASSERT_NEAR(c.b, b, 3.0f);
                 // Each input channel weighs most in red and least in blue, so the results must
                 // keep that order; the 1 allows for rounding.
                 ASSERT_GE(c.r + 1, c.g);
                 ASSERT_GE(c.g + 1, c.b);
             }
         }},
        {"Bloom: brightens around bright areas, never darkens", [](engine::Material& m) { On(m, "Bloom"); },
         [](const Image& plain, const Image& out) {
             int brighter = 0;
             for (int i = 0; i < SIZE * SIZE; ++i) {
                 const Color32 p = plain.Pixels()[static_cast<std::size_t>(i)], c = out.Pixels()[static_cast<std::size_t>(i)];
                 ASSERT_GE(c.r + 1, p.r);
                 ASSERT_GE(c.g + 1, p.g);
                 ASSERT_GE(c.b + 1, p.b);
                 if (Luma(c) > Luma(p) + 8) ++brighter;
             }
             // More than 1638 of the 16384 pixels must have gained over 8 in brightness, so a glow
             // on a few pixels is not enough.
             EXPECT_GT(brighter, SIZE * SIZE / 10);
         }},
        {"Sevents: lifted blacks, less contrast, a warm cast", [](engine::Material& m) { On(m, "Sevents"); },
         [](const Image& plain, const Image& out) {
             EXPECT_GT(MinLuma(out), MinLuma(plain) + 15);
             EXPECT_LT(LumaSpread(out), 0.9 * LumaSpread(plain));
             const Mean p = MeanOf(plain), o = MeanOf(out);
             // Uses the ratio of blue to red, so that a change in brightness alone does not pass
             // as a warm cast. If the plain means are equal and red comes out at 120, blue must be
             // below 102.
             EXPECT_LT(o.b / o.r, 0.85 * (p.b / p.r));
         }},
        {"Blur: less detail, the same colours on average", [](engine::Material& m) { On(m, "Blur"); },
         [](const Image& plain, const Image& out) {
             EXPECT_LT(Detail(out), 0.6 * Detail(plain));
             // A picture gone black would also have lost its detail; the averages rule that out.
             const Mean p = MeanOf(plain), o = MeanOf(out);
             EXPECT_NEAR(o.r, p.r, 3.0);
             EXPECT_NEAR(o.g, p.g, 3.0);
             EXPECT_NEAR(o.b, p.b, 3.0);
         }},
        {"Fade at 0: all the fade colour",
         [](engine::Material& m) {
             On(m, "Fade");
             m.SetFloat("_Fade", 0.0f);
             m.SetColor("_Color", {0.2f, 0.4f, 0.6f, 1});
         },
         [](const Image&, const Image& out) {
             // The fade colour in bytes: 0.2, 0.4 and 0.6 of 255 are 51, 102 and 153. The plain
             // picture is left unnamed because nothing of it may remain.
             for (const Color32& c : out.Pixels()) ASSERT_LE(MaxChannelDifference(c, {51, 102, 153, 255}), 1);
         }},
        {"Fade at 0.5: halfway to the fade colour",
         [](engine::Material& m) {
             On(m, "Fade");
             m.SetFloat("_Fade", 0.5f);
             m.SetColor("_Color", {1, 1, 1, 1});
         },
         [](const Image& plain, const Image& out) {
             for (int i = 0; i < SIZE * SIZE; i += 5) {
                 const Color32 p = plain.Pixels()[static_cast<std::size_t>(i)], c = out.Pixels()[static_cast<std::size_t>(i)];
                 // With white as the fade colour, a channel at 55 must come out at (55 + 255) / 2
                 // = 155.
                 ASSERT_NEAR(c.r, (p.r + 255) / 2.0, 2.0);
                 ASSERT_NEAR(c.b, (p.b + 255) / 2.0, 2.0);
             }
         }},
        {"Fade at 1: untouched", [](engine::Material& m) { On(m, "Fade"); },
         [](const Image& plain, const Image& out) { ExpectSame(plain, out, 1); }},
        {"FadeP at 0: blocks of the far pixel size",
         [](engine::Material& m) {
             On(m, "FadeP");
             m.SetFloat("_Fade", 0.0f);
             m.SetFloat("_PixelSizeFar", 10.0f);
             m.SetColor("_Color", {1, 1, 1, 1});
         },
         [](const Image& plain, const Image& out) {
             // If the plain picture already had such blocks, the next check would prove nothing.
             EXPECT_FALSE(BlockConstant(plain, 10));
             EXPECT_TRUE(BlockConstant(out, 10));
             // A picture of one flat colour would pass the check for 10 as well, but it would be
             // constant in blocks of 20 too.
             EXPECT_FALSE(BlockConstant(out, 20));
         }},
        {"FadeP at 0 with a colour: tinted blocks",
         [](engine::Material& m) {
             On(m, "FadeP");
             m.SetFloat("_Fade", 0.0f);
             m.SetFloat("_PixelSizeFar", 10.0f);
             m.SetColor("_Color", {1, 0, 0, 1});
         },
         [](const Image&, const Image& out) {
             // The colour has no green or blue, so neither may be left in any pixel, whatever the
             // pattern had there.
             for (const Color32& c : out.Pixels()) ASSERT_LE(std::max(c.g, c.b), 1);
         }},
        {"FadeBl at 0: blurred", [](engine::Material& m) {
             On(m, "FadeBl");
             m.SetFloat("_Fade", 0.0f);
         },
         [](const Image& plain, const Image& out) { EXPECT_LT(Detail(out), 0.6 * Detail(plain)); }},
        {"FadeBl at 1: untouched", [](engine::Material& m) { On(m, "FadeBl"); },
         [](const Image& plain, const Image& out) { ExpectSame(plain, out, 1); }},
    };
}

// Owns the mesh, the texture and the material. The scene object and the material are given plain
// pointers to them, so the set has to live as long as frames are rendered.
struct PatternSet {
    std::unique_ptr<engine::Mesh> quad = MakeQuad(-1.6f, -1.6f, 1.6f, 1.6f, 0);
    std::unique_ptr<engine::Texture2D> pattern = MakePattern();
    engine::Material material{"Quorvane/QuorvaneMobile-SimpleTexture-CG"};

    explicit PatternSet(Stage& stage) {
        material.SetMainTexture(pattern.get());
        stage.previewObject->GetTransform().SetPosition({0, 0, -1});
        stage.camera->SetOrthographic(true);
        stage.camera->SetOrthographicSize(1.0f);
        // Turned, so that the texel edges stair-step across the pixels.
        engine::Object* object = stage.scene.CreateObject("Pattern");
        object->GetTransform().SetEulerAngles({0, 0, 20});
        object->AddComponent<engine::MeshFilter>()->SetSharedMesh(quad.get());
        object->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(&material);
    }
};

// Capturing is on for exactly one step, so the picture is of that step's frame. It is returned as
// an image because the next grab writes into the captured texture again.
Image Grab(Stage& stage) {
    stage.preview->StartCapturing();
    stage.Step();
    stage.preview->StopCapturing();
    return stage.preview->CapturedFrame()->ToImage();
}

TEST(PostProcessingEffects, EachKeywordDoesWhatItShould) {
    QV_REQUIRE_GL();
    Stage stage;
    PatternSet set(stage);
    // The picture has to be SIZE by SIZE, as the checks index pixels by that constant and not by
    // the image's own size.
    stage.RunPreview(SIZE, SIZE, 1);
    const Image copied = Grab(stage);

    stage.preview->EnablePostProcessing();
    stage.preview->ResetPostprocessingFade();
    const Image plain = Grab(stage);
    // With every effect off the global pass is a copy.
    ExpectSame(copied, plain, 1);
    // Ends the test on a blank picture, which has no edges to smooth and no detail to lose.
    ASSERT_GT(Detail(plain), 0.0);

    engine::Material& material = *stage.preview->GetPostProcessingMaterial();
    for (const EffectCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        stage.preview->ResetPostProcessingMaterial();
        stage.preview->ResetPostprocessingFade();
        // The colour, the pixel size and the FXAA pair are put back by hand, so that what an
        // earlier case set, such as a far pixel size of 10, does not reach the next one.
        material.SetColor("_Color", {0, 0, 0, 1});
        material.SetFloat("_PixelSizeFar", 100.0f);
        material.EnableKeyword("FXAA_OFF");
        material.DisableKeyword("FXAA_ON");
        c.setup(material);
        const Image out = Grab(stage);
        c.check(plain, out);
    }
}

} // namespace
} // namespace qv
