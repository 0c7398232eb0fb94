// The transitions and our own effects seen in the frames the preview renderer finishes: a
// patterned picture filmed while each transition runs through the named volumes, measured at
// chosen times of its instruction by the property that transition changes.
#include "RenderStage.h"

#include "render/InOutTransitionController.h"
#include "render/PostProcessingController.h"
#include "render/PostProcessingStack.h"
#include "render/QuorvaneBlurFade.h"
#include "render/QuorvanePixelFade.h"

#include "host/startup/ShaderService.h"
#include "manuscript/InstructionTrack.h"

#include "engine/PostProcessVolume.h"

#include <cmath>
#include <functional>
#include <string>

namespace qv {
namespace {

using namespace rendertest;
using engine::Color32;
using engine::Image;

constexpr int SIZE = 128;

// The weights add up to 1, so pure white measures 255, the figure the white shares are derived
// from.
double Luma(Color32 c) { return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b; }

double MeanLuma(const Image& image) {
    // The image must have pixels, because the sum is divided by their count.
    double sum = 0;
    for (const Color32& c : image.Pixels()) sum += Luma(c);
    return sum / static_cast<double>(image.Pixels().size());
}

// Sum of squared differences of neighbours: how sharp the picture is.
double Detail(const Image& image) {
    // Squaring favours hard edges: one step of 10 adds 100, while the same rise in ten steps of 1
    // adds only 10. The loops stop one short of the last row and column, where a pixel has no
    // neighbour to compare with.
    double sum = 0;
    for (int y = 0; y + 1 < image.Height(); ++y) {
        for (int x = 0; x + 1 < image.Width(); ++x) {
            const double a = Luma(image.GetPixel(x, y)), r = Luma(image.GetPixel(x + 1, y)), u = Luma(image.GetPixel(x, y + 1));
            sum += (a - r) * (a - r) + (a - u) * (a - u);
        }
    }
    return sum;
}

// The mean length of the runs of equal pixels along the rows: the size of the picture's pixels.
double PixelSize(const Image& image) {
    // Each row opens a run of its own, so runs is at least the height and the division is sound. A
    // uniform picture of 128 by 128 has 128 runs and measures 128, the largest result at that
    // size. Neighbours up to 2 levels apart count as equal, which absorbs rounding.
    int runs = 0;
    for (int y = 0; y < image.Height(); ++y) {
        ++runs;
        for (int x = 1; x < image.Width(); ++x) {
            if (MaxChannelDifference(image.GetPixel(x, y), image.GetPixel(x - 1, y)) > 2) ++runs;
        }
    }
    return static_cast<double>(image.Width() * image.Height()) / runs;
}

// The largest gap between red and green or green and blue in one pixel, 0 for a picture of pure
// greys.
double GreyError(const Image& image) {
    int worst = 0;
    for (const Color32& c : image.Pixels()) worst = std::max({worst, std::abs(c.r - c.g), std::abs(c.g - c.b)});
    return worst;
}

// The name goes into failure messages. Tests divide the measure of a filmed frame by that of the
// plain one, so the plain picture must not measure 0.
struct Property {
    const char* name;
    std::function<double(const Image&)> measure;
};

// Serves the white fades as well as the black: black pulls the mean towards 0, white pushes it
// towards 255.
const Property WEIGHT_BLACK{"mean brightness", MeanLuma};
const Property BLUR{"detail", Detail};
const Property PIXEL{"pixel size", PixelSize};

struct PictureStage {
    Stage stage;
    // A half-side of 1.6 is more than 1.414, the distance from the centre to a corner of a view
    // reaching 1 each way, so the quad still fills the frame when turned by 20 degrees and no
    // background enters the measures.
    std::unique_ptr<engine::Mesh> quad = MakeQuad(-1.6f, -1.6f, 1.6f, 1.6f, 0);
    std::unique_ptr<engine::Texture2D> pattern = MakePattern();
    engine::Material material{"Quorvane/QuorvaneMobile-SimpleTexture-CG"};
    Image plain;

    PictureStage() {
        ShaderService::ProvideShaderLibraryService(&stage.library);
        material.SetMainTexture(pattern.get());
        stage.previewObject->GetTransform().SetPosition({0, 0, -1});
        stage.camera->SetOrthographic(true);
        stage.camera->SetOrthographicSize(1.0f);
        engine::Object* object = stage.scene.CreateObject("Pattern");
        object->GetTransform().SetEulerAngles({0, 0, 20});
        object->AddComponent<engine::MeshFilter>()->SetSharedMesh(quad.get());
        object->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(&material);
        // The named volumes are loaded before the preview runs. The plain picture is grabbed last,
        // with post-processing on and every volume still off, so later shares compare frames that
        // went through the same path.
        PostProcessingController::GetInstanceAtLoad();
        stage.RunPreview(SIZE, SIZE, 1);
        stage.preview->EnablePostProcessing();
        stage.preview->ResetPostprocessingFade();
        plain = Grab();
    }

    // This body runs before the members are destroyed, so the shader library pointer is withdrawn
    // while stage.library still exists.
    ~PictureStage() {
        PostProcessingStack::Release();
        PostProcessingController::Unload();
        ShaderService::ProvideShaderLibraryService(nullptr);
    }

    // Each call steps the stage once with capturing on and returns that frame. Volume changes must
    // be made before the call to be seen in it.
    Image Grab() {
        stage.preview->StartCapturing();
        stage.Step();
        stage.preview->StopCapturing();
        return stage.preview->CapturedFrame()->ToImage();
    }
};

// What a property of the picture must be, as a share of the same property of the plain picture.
struct Expect {
    std::int32_t timeMS;
    double low, high;
};

// The id is cast to TransitionType, and the property is the one measure by which this transition
// is judged.
struct TransitionCase {
    int id;
    const char* name;
    Property property;
    std::vector<Expect> expects;
};

TEST(TransitionPictures, EachTransitionAtChosenTimes) {
    QV_REQUIRE_GL();
    PictureStage set;
    const double plainLuma = MeanLuma(set.plain);
    // The share a fully white frame reaches. With a plain brightness of 100 it would be 2.55, and
    // a half-way fade would measure (1 + 2.55) / 2 = 1.775.
    const double whiteShare = 255.0 / plainLuma;
    // Above 60, an error of one brightness level stays below 1.7 percent of the plain value, so
    // rounding cannot swamp the narrow bounds.
    ASSERT_GT(plainLuma, 60.0);
    // A 1000 ms instruction whose in-transition takes the first quarter and out the last.
    const TransitionCase cases[] = {
        {0, "None", WEIGHT_BLACK, {{0, 0.99, 1.01}, {500, 0.99, 1.01}, {1000, 0.99, 1.01}}},
        {1, "FadeOutBlack", WEIGHT_BLACK, {{500, 0.99, 1.01}, {875, 0.45, 0.55}, {1000, 0.0, 0.01}}},
        {2, "FadeInBlack", WEIGHT_BLACK, {{0, 0.0, 0.01}, {125, 0.45, 0.55}, {500, 0.99, 1.01}}},
        {3, "FadeOutWhite", WEIGHT_BLACK, {{500, 0.99, 1.01}, {1000, whiteShare - 0.02, whiteShare + 0.02}}},
        {4, "FadeInWhite", WEIGHT_BLACK, {{0, whiteShare - 0.02, whiteShare + 0.02},
                                          {125, (1 + whiteShare) / 2 - 0.03, (1 + whiteShare) / 2 + 0.03},
                                          {500, 0.99, 1.01}}},
        {5, "FadeOutPixel", PIXEL, {{500, 0.9, 1.1}, {875, 2.0, 10.0}, {1000, 4.0, 100.0}}},
        {6, "FadeInPixel", PIXEL, {{0, 4.0, 100.0}, {125, 2.0, 10.0}, {500, 0.9, 1.1}}},
        {7, "FadeOutBlur", BLUR, {{500, 0.98, 1.02}, {875, 0.1, 0.8}, {1000, 0.0, 0.4}}},
        {8, "FadeInBlur", BLUR, {{0, 0.0, 0.4}, {125, 0.1, 0.8}, {500, 0.98, 1.02}}},
    };
    const double plainPixel = PixelSize(set.plain), plainDetail = Detail(set.plain);
    for (const TransitionCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Even ids from 2 up are in-transitions and odd ids are out-transitions. Id 0 goes into
        // the in slot with None on the other side too.
        const bool isIn = c.id != 0 && c.id % 2 == 0;
        // A quarter of 1000 ms makes the spans 0 to 250 and 750 to 1000. At 875 an out-transition
        // has run (875 - 750) / 250 = 0.5, hence the bounds around one half for black.
        const TransitionOptions chosen(static_cast<TransitionType>(c.id), 0.25f);
        const TransitionOptions none(TransitionType::None, 0.25f);
        InOutTransitionController controller(isIn || c.id == 0 ? chosen : none, isIn ? none : chosen, 1000);
        const double plainValue = c.property.measure(set.plain);
        for (const Expect& e : c.expects) {
            controller.UpdateTransitions(e.timeMS);
            const double share = c.property.measure(set.Grab()) / plainValue;
            EXPECT_GE(share, e.low) << c.property.name << " at " << e.timeMS << " ms";
            EXPECT_LE(share, e.high) << c.property.name << " at " << e.timeMS << " ms";
        }
        controller.ResetTransitions();
        // Reset leaves every volume off: the picture is plain again.
        EXPECT_NEAR(MeanLuma(set.Grab()) / plainLuma, 1.0, 0.01);
        EXPECT_NEAR(Detail(set.Grab()) / plainDetail, 1.0, 0.02);
    }
    // Pixel size is checked once after all cases, since a leftover pixel effect would still show
    // here.
    EXPECT_NEAR(PixelSize(set.Grab()) / plainPixel, 1.0, 0.1);
}

// Two shots one after the other, their choices stored as the manuscript stores them and their
// controllers made by the factory the instruction track uses.
TEST(TransitionPictures, TwoShotsThroughTheTracksFactory) {
    QV_REQUIRE_GL();
    PictureStage set;
    InOutTransitionController::ProvideToTimeline();
    const TransitionControllerFactory& factory = InstructionTrack::GetTransitionControllerFactory();
    ASSERT_TRUE(factory);
    struct Shot {
        engine::Json in, out;
        std::int32_t length;
    };
    // Shot 0 has spans of 200 ms, 0 to 200 and 800 to 1000. Shot 1 gives no value for its
    // in-transition and gets the default 0.1, so white lasts 200 of 2000 ms and is half gone at
    // 100. Its blur runs from 1500 to 2000.
    const Shot shots[] = {
        {engine::Json::parse(R"({"id": 6, "value": 0.2})"), engine::Json::parse(R"({"id": 1, "value": 0.2})"), 1000},
        {engine::Json::parse(R"({"id": 4})"), engine::Json::parse(R"({"id": 7, "value": 0.25})"), 2000},
    };
    struct Look {
        int shot;
        std::int32_t ms;
        Property property;
        double low, high;
    };
    const double white = 255.0 / MeanLuma(set.plain);
    // The looks must stay grouped by shot and in playing order, because the loop below makes a new
    // controller whenever the shot number changes.
    const Look looks[] = {
        {0, 0, PIXEL, 4.0, 100.0},  {0, 500, WEIGHT_BLACK, 0.99, 1.01}, {0, 500, PIXEL, 0.9, 1.1},
        {0, 1000, WEIGHT_BLACK, 0.0, 0.01},
        {1, 0, WEIGHT_BLACK, white - 0.02, white + 0.02}, {1, 100, WEIGHT_BLACK, (1 + white) / 2 - 0.03, (1 + white) / 2 + 0.03},
        {1, 1000, WEIGHT_BLACK, 0.99, 1.01}, {1, 1000, BLUR, 0.98, 1.02}, {1, 2000, BLUR, 0.0, 0.4},
    };
    int current = -1;
    std::shared_ptr<IInOutTransitionController> controller;
    for (const Look& look : looks) {
        if (look.shot != current) {
            // The track resets the finished shot's transitions before the next one plays.
            if (controller) controller->ResetTransitions();
            current = look.shot;
            controller = factory(shots[current].in, shots[current].out, shots[current].length);
            ASSERT_TRUE(controller);
        }
        controller->UpdateTransitions(look.ms);
        const double share = look.property.measure(set.Grab()) / look.property.measure(set.plain);
        EXPECT_GE(share, look.low) << "shot " << look.shot << " at " << look.ms << " ms: " << look.property.name;
        EXPECT_LE(share, look.high) << "shot " << look.shot << " at " << look.ms << " ms: " << look.property.name;
    }
    controller->ResetTransitions();
    // The factory is shared state, so it is cleared for the tests that run after this one.
    InstructionTrack::SetTransitionControllerFactory(nullptr);
}

struct EffectCase {
    const char* volume;
    std::function<void(const Image& plain, const Image& out)> check;
};

TEST(TransitionPictures, EachVolumeEffect) {
    QV_REQUIRE_GL();
    PictureStage set;
    const EffectCase cases[] = {
        {"BlackAndWhiteFilter", [](const Image& plain, const Image& out) {
             // The plain picture must have real colour, or the grey check on the output would
             // prove nothing.
             EXPECT_GT(GreyError(plain), 50);
             EXPECT_LE(GreyError(out), 1);
         }},
        {"SepiaFilter", [](const Image&, const Image& out) {
             // Sepia orders the channels red, green, blue from high to low, with one level of
             // slack. A failed ASSERT leaves only this lambda, at the first bad pixel, and the
             // loop over the cases goes on.
             for (const Color32& c : out.Pixels()) ASSERT_TRUE(c.r + 1 >= c.g && c.g + 1 >= c.b);
         }},
        {"BlurFilter", [](const Image& plain, const Image& out) { EXPECT_LT(Detail(out), 0.6 * Detail(plain)); }},
        {"BloomFilter", [](const Image& plain, const Image& out) { EXPECT_GT(MeanLuma(out), MeanLuma(plain) + 3); }},
        {"SeventiesFilter", [](const Image& plain, const Image& out) {
             // Less saturated.
             EXPECT_LT(GreyError(out), 0.9 * GreyError(plain));
         }},
        {"VignetteFilter", [](const Image& plain, const Image& out) {
             EXPECT_LT(MeanLuma(out), 0.95 * MeanLuma(plain));
             // Pixel (64, 64) is the middle of the 128 picture, which the vignette must leave as
             // it was.
             EXPECT_LE(MaxChannelDifference(out.GetPixel(64, 64), plain.GetPixel(64, 64)), 1);
         }},
    };
    for (const EffectCase& c : cases) {
        SCOPED_TRACE(c.volume);
        // As the camera filters switch them: the filter action of the filter factory.
        engine::PostProcessVolume* volume = PostProcessingController::GetVolume(c.volume);
        ASSERT_NE(volume, nullptr);
        EXPECT_FALSE(volume->Enabled());
        volume->SetEnabled(true);
        c.check(set.plain, set.Grab());
        // Switched off again before the next case, so that effects never add up in one frame.
        volume->SetEnabled(false);
    }

    // Our own fades at chosen values of "fade": 1 untouched, 0 the full effect.
    engine::PostProcessVolume* blur = PostProcessingController::GetVolume("BlurTransition");
    engine::PostProcessVolume* pixel = PostProcessingController::GetVolume("PixelTransition");
    ASSERT_TRUE(blur && pixel);
    auto blurFade = QuorvaneBlurFade::Find(blur);
    auto pixelFade = QuorvanePixelFade::Find(pixel);
    ASSERT_TRUE(blurFade && pixelFade);
    EXPECT_EQ(blurFade->Fade(), 1.0f);
    blur->SetEnabled(true);
    EXPECT_NEAR(Detail(set.Grab()) / Detail(set.plain), 1.0, 0.02);
    // Starts above any share expected here, so the first step passes and each later fade must lose
    // more detail than the one before.
    double previous = 2.0;
    for (float fade : {0.75f, 0.5f, 0.25f, 0.0f}) {
        blurFade->SetFade(fade);
        const double share = Detail(set.Grab()) / Detail(set.plain);
        EXPECT_LT(share, previous) << fade;
        previous = share;
    }
    EXPECT_LT(previous, 0.4);
    blur->SetEnabled(false);

    pixel->SetEnabled(true);
    previous = 0.0;
    // Blocks of 1, 10.9 and 25.75 pixels, then of the far size (100) on a picture of 128.
    for (float fade : {1.0f, 0.9f, 0.75f}) {
        // The block side grows from 1 to 100 as fade falls: 1 + (1 - 0.9) * 99 = 10.9.
        pixelFade->SetFade(fade);
        const double size = PixelSize(set.Grab());
        EXPECT_GT(size, previous) << fade;
        previous = size;
    }
    EXPECT_GT(previous, 15.0);
    pixelFade->SetFade(0.0f);
    // Blocks of 100 cut a row of 128 into two or three runs. Even three give a mean of 42.7, just
    // over the bound.
    EXPECT_GT(PixelSize(set.Grab()), 40.0);
    pixel->SetEnabled(false);
}

} // namespace
} // namespace qv
