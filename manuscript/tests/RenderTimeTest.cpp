/*
 * Checks that a static clock, set in milliseconds and advanced by float seconds, stays exact over
 * many small steps. The clock is shared by the whole process, so each test first sets its own
 * starting time.
 */
#include "manuscript/RenderTime.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(RenderTime, SetGivesSecondsAndMilliseconds) {
    RenderTime::SetCurrentTimeMS(1500);
    EXPECT_DOUBLE_EQ(RenderTime::CurrentTime(), 1.5);
    EXPECT_EQ(RenderTime::GetCurrentTimeMS(), 1500);
}

// If each step were cut to whole milliseconds, 30 steps of 33.3 ms would give 990 instead of 1000,
// and two minutes would lose 1.2 s. Checking after each second shows where a drift begins.
TEST(RenderTime, FixedStepsDoNotDriftFromTheSeconds) {
    struct Case {
        float step;
        int stepsPerSecond;
    };
    for (const Case c : {Case{1.0f / 30.0f, 30}, Case{1.0f / 20.0f, 20}, Case{1.0f / 60.0f, 60}, Case{1.0f / 24.0f, 24}}) {
        SCOPED_TRACE(c.stepsPerSecond);
        RenderTime::SetCurrentTimeMS(0);
        for (int second = 1; second <= 120; ++second) {
            for (int i = 0; i < c.stepsPerSecond; ++i) RenderTime::UpdateCurrentTimeMS(c.step);
            ASSERT_EQ(RenderTime::GetCurrentTimeMS(), second * 1000) << "after second " << second;
        }
        EXPECT_NEAR(RenderTime::CurrentTime(), 120.0, 1e-3);
    }
}

TEST(RenderTime, ThirtyStepsOfAThirtiethGiveExactlyOneSecond) {
    RenderTime::SetCurrentTimeMS(0);
    for (int i = 0; i < 30; ++i) RenderTime::UpdateCurrentTimeMS(1.0f / 30.0f);
    EXPECT_EQ(RenderTime::GetCurrentTimeMS(), 1000);
    EXPECT_NEAR(RenderTime::CurrentTime(), 1.0, 1e-6);
}

TEST(RenderTime, AdvanceContinuesFromASetTimeExactly) {
    // 1234567 ms does not survive a round trip through a float of seconds; the set value must.
    RenderTime::SetCurrentTimeMS(1234567);
    // A step of zero still goes through the advancing code, so it would reveal a set time that was
    // rounded on the way.
    RenderTime::UpdateCurrentTimeMS(0.0f);
    EXPECT_EQ(RenderTime::GetCurrentTimeMS(), 1234567);
    for (int i = 0; i < 3; ++i) RenderTime::UpdateCurrentTimeMS(1.0f / 30.0f);
    EXPECT_EQ(RenderTime::GetCurrentTimeMS(), 1234567 + 100);
}

// Four steps of 0.25 ms make 1 ms; a clock that rounded each step down would stay at 0.
TEST(RenderTime, SubMillisecondStepsAccumulate) {
    RenderTime::SetCurrentTimeMS(0);
    for (int i = 0; i < 4; ++i) RenderTime::UpdateCurrentTimeMS(0.00025f);
    EXPECT_EQ(RenderTime::GetCurrentTimeMS(), 1);
    EXPECT_NEAR(RenderTime::CurrentTime(), 0.001, 1e-9);
}

} // namespace
} // namespace qv
