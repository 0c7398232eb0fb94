/*
 * Checks how the smoothed frame time follows the deltas passed to RunFrame, including under a time
 * scale.
 */
#include "engine/Loop.h"
#include "engine/Scene.h"
#include "engine/Time.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(Time, SmoothDeltaTimeTakesTheFirstFrameAsItIsThenEasesAFifthOfTheWay) {
    Scene scene;
    Loop loop(scene);
    loop.RunFrame(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(Time::SmoothDeltaTime(), 1.0f / 60.0f);
    loop.RunFrame(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(Time::SmoothDeltaTime(), 1.0f / 60.0f) << "a steady rate stays put";
    loop.RunFrame(0.1f);
    EXPECT_NEAR(Time::SmoothDeltaTime(), 1.0f / 60.0f + (0.1f - 1.0f / 60.0f) * 0.2f, 1e-6f);
    Time::SetTimeScale(0.5f);
    // The scaled target is 0.01, and 100 frames shrink the gap by 0.8 each, leaving practically
    // nothing.
    for (int i = 0; i < 100; ++i) loop.RunFrame(0.02f);
    EXPECT_NEAR(Time::SmoothDeltaTime(), 0.01f, 1e-6f) << "scaled time, as DeltaTime";
    Time::SetTimeScale(1.0f);
}

} // namespace
} // namespace engine
