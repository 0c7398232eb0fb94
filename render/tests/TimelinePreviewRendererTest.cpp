// What the timeline asks of the stage camera's renderer: the film's aspect, the background, the
// fades reset, and the transition options the editor lists.
#include "render/tests/PreviewStage.h"

#include "render/TimelinePreviewRenderer.h"

#include "engine/Material.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using namespace rendertest;

// The timeline calls name no stage and still act on this one through the shared preview instance,
// so the test first asserts that the instance is its own preview.
TEST(TimelinePreviewRenderer, SetsTheStageCamerasAspectBackgroundAndFades) {
    TimelinePreviewRenderer& timeline = TimelinePreviewRenderer::Shared();
    Stage stage;
    stage.RunPreview(320, 180);
    ASSERT_EQ(PreviewRenderer::Instance(), stage.preview);

    // The fixed ratios are width over height, so 9 by 16 gives 0.5625. The free ratio is expected
    // to follow the preview's own size, 320 over 180.
    const struct {
        AspectRatio ratio;
        float aspect;
    } cases[] = {{AspectRatio::w9h16, 0.5625f}, {AspectRatio::w3h4, 0.75f}, {AspectRatio::w1h1, 1.0f},
                 {AspectRatio::w16h9, 1.7777778f}, {AspectRatio::free, 320.0f / 180.0f}};
    for (const auto& c : cases) {
        timeline.SetCameraAspect(c.ratio);
        EXPECT_FLOAT_EQ(stage.camera->Aspect(), c.aspect) << static_cast<int>(c.ratio);
    }

    // A colour unlike the clear colour goes in first, so the match afterwards comes from
    // ApplyClearColor.
    stage.camera->SetBackgroundColor({0.3f, 0.6f, 0.9f, 1.0f});
    timeline.ApplyClearColor();
    EXPECT_EQ(stage.camera->BackgroundColor(), PreviewRenderer::clearColor);

    // Both keywords and the float are put in the faded state, so the reset has each of them to
    // undo.
    engine::Material* material = stage.preview->GetPostProcessingMaterial();
    ASSERT_NE(material, nullptr);
    material->EnableKeyword("Fade_ON");
    material->DisableKeyword("Fade_OFF");
    material->SetFloat("_Fade", 0.25f);
    timeline.ResetPostProcessingFade();
    EXPECT_FALSE(material->IsKeywordEnabled("Fade_ON"));
    EXPECT_TRUE(material->IsKeywordEnabled("Fade_OFF"));
    EXPECT_FLOAT_EQ(material->GetFloat("_Fade"), 1.0f);
}

TEST(TimelinePreviewRenderer, ListsTheTransitionsOfEachSideWithTheSelection) {
    TimelinePreviewRenderer& timeline = TimelinePreviewRenderer::Shared();
    // The selected entry takes its name from the id and keeps 2.5 as given, unclamped.
    const engine::Json in = timeline.SerializeTransitionOptions({{"id", 4}, {"value", 2.5}}, true);
    ASSERT_EQ(in["transitions"].size(), 5u);
    EXPECT_EQ(in["selectedTransition"], (engine::Json{{"id", 4}, {"name", "White"}, {"value", 2.5}}));
    // A null choice reads as id 0, which is in the list too, so Black comes at index 1.
    const engine::Json out = timeline.SerializeTransitionOptions(nullptr, false);
    EXPECT_EQ(out["selectedTransition"]["id"], 0) << "none selected";
    EXPECT_EQ(out["transitions"][1]["name"], "Black");
}

} // namespace
} // namespace qv
