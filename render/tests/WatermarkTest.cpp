// The watermark is part of the frame every recorder sees: it is drawn over the finished frame
// before any post-render handler runs, whichever of them hooked the renderer first.
#include "RenderStage.h"

#include "render/Watermark.h"

#include "engine/ImageWidget.h"

namespace qv {
namespace {

using namespace rendertest;

constexpr int WIDTH = 1280;
constexpr int HEIGHT = 720;

struct Seen {
    engine::Image frame;
    int frames = 0;
};

TEST(WatermarkOrder, AHandlerThatHookedTheRendererFirstSeesTheMark) {
    QV_REQUIRE_GL();
    Stage stage;
    LitSet set(stage);
    Watermark* watermark = Watermark::CreateIn(stage.scene);
    stage.AddCapture();
    stage.RunPreview(160, 90, 1);
    stage.capture->Initialize(WIDTH, HEIGHT);
    stage.Step(2);
    stage.capture->TogglePreview(true);
    stage.capture->StartCapturing();
    stage.Step();

    // The recorder's place: it hooked the capture renderer before the watermark was moved there.
    Seen seen;
    const auto handle = stage.capture->AddOnInternalPostRenderCallback([&seen, &stage] {
        seen.frame = ReadBack(*stage.capture->ActiveOutput());
        ++seen.frames;
    });
    watermark->SetRenderer(stage.capture);
    ASSERT_NE(watermark->Image(), nullptr);
    ASSERT_NE(watermark->Image()->Sprite(), nullptr);
    stage.Step(2);
    ASSERT_GE(seen.frames, 1);
    ASSERT_EQ(seen.frame.Width(), WIDTH);
    // The initial's ring, left of its centre, in the badge of the bottom-right corner (rows
    // count from the bottom).
    constexpr int RING_X = 1193, RING_Y = HEIGHT - 1 - 644;
    EXPECT_LT(seen.frame.GetPixel(RING_X, RING_Y).b, 120) << "hidden until asked for";
    watermark->SetActive(true);
    stage.Step(2);
    const engine::Color32 mark = seen.frame.GetPixel(RING_X, RING_Y);
    EXPECT_GT(mark.r, 200);
    EXPECT_GT(mark.g, 200);
    EXPECT_GT(mark.b, 200) << "white over a scene without white there";

    // Off, the same handler sees the scene there.
    watermark->SetActive(false);
    stage.Step(2);
    const engine::Color32 scene = seen.frame.GetPixel(RING_X, RING_Y);
    EXPECT_LT(scene.b, 120) << "the dark floor shows without the mark";
    stage.capture->RemoveOnPostRenderCallback(handle);
}

} // namespace
} // namespace qv
