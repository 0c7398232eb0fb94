/*
 * Checks the shared factory's fallbacks for odd camera data and the shape of its filter options,
 * then the link between an AnimationManager component and IPlaybackAnimation::Current.
 */
#include "staging/TimelineActionFactory.h"

#include "staging/AnimationManager.h"

#include "engine/Scene.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(TimelineActionFactory, EveryEntryGetsACameraAndFilterOptionsHaveThePageShape) {
    auto& factory = TimelineActionFactory::Shared();
    // None of these four may yield null: two numeric types, a type that is text, and a camera that
    // is null instead of an object.
    for (const char* camera : {R"({"type": 0})", R"({"type": 42})", R"({"type": "x"})", "null"}) {
        engine::Json entry = {{"type", "dialogue"}, {"parameters", {{"camera", engine::Json::parse(camera)}}}};
        EXPECT_NE(factory.CreateCameraAction("dialogue", entry), nullptr) << camera;
    }
    EXPECT_NE(factory.CreateDefaultCameraAction(true), nullptr);
    EXPECT_NE(factory.GetFilterAction(engine::Json{{"id", 1}}), nullptr);
    const engine::Json options = factory.SerializeFilterOptions(engine::Json{{"id", 1}});
    EXPECT_TRUE(options.contains("filters"));
    EXPECT_TRUE(options.contains("selectedFilter"));
}

TEST(TimelineActionFactory, TheAnimationManagerIsThePlaybackSwitchWhileItLives) {
    engine::Scene scene;
    auto* manager = scene.CreateObject("stage")->AddComponent<AnimationManager>();
    // Adding the component is enough to register it; no other call comes first.
    EXPECT_EQ(IPlaybackAnimation::Current(), manager);
    IPlaybackAnimation::Current()->StartPlaying();
    EXPECT_TRUE(manager->IsPlaying());
    // The manager pointer dangles from here on, so only Current is examined.
    scene.DestroyImmediate(&manager->GetObject());
    EXPECT_EQ(IPlaybackAnimation::Current(), nullptr);
}

} // namespace
} // namespace qv
