/*
 * Checks how interaction types compare, then how the manager drives a rig through one interaction.
 * The rig is a recorder whose hooks append to a list, so the tests read the order of setup, update
 * and clean-up calls from it. Progress is the time since the start divided by the duration, on a
 * clock that begins at 10000 and moves 100 ms per frame. Reaching the end, or finding the animator
 * off, makes the manager clean up by itself.
 */
#include "ActorRig.h"
#include "RecordingRig.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv::test {
namespace {

TEST(InteractionTypeDataTest, EqualityIgnoresCaseAndTakesWildcards) {
    using T = InteractionTypeData;
    // "any" matches anything as a stance or role but is an ordinary word as an interaction. Empty
    // parts become "none", so four empty strings equal None, while a real stance keeps a type from
    // being None even without an interaction.
    struct Case {
        T a, b;
        bool equal;
    } cases[] = {
        {T("StandingNormal", "h", "Actor", "none"), T("any", "h", "any", "none"), true},
        {T("StandingNormal", "h", "Actor", "none"), T("StandingNormal", "k", "Actor", "none"), false},
        {T("STANDINGNORMAL", "h", "actor", "NONE"), T("StandingNormal", "h", "Actor", "none"), true},
        {T("StandingNormal", "any", "Actor", "none"), T("StandingNormal", "h", "Actor", "none"), false},  // no wildcard
        {T("", "", "", ""), T::None(), true},
        {T("any", "none", "any", "none"), T::None(), true},
        {T("StandingNormal", "", "none", "none"), T::None(), false},
        {T("StandingNormal", "h", "Actor", "mirror"), T("StandingNormal", "h", "Actor", "none"), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal) << c.a.stance << " " << c.a.interaction << " / " << c.b.interaction;
        EXPECT_EQ(c.a != c.b, !c.equal);
    }
    EXPECT_EQ(T("", "h", "", "").stance, "none");
}

class InteractionsManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A start other than 0 lets a test tell the recorded start time from an unset one, and
        // leaves room to set the clock back.
        RenderTime::SetCurrentTimeMS(10000);
        manager = a.root->AddComponent<RecordingRig>();
        manager->Init();
    }

    engine::Scene scene;
    ActorRig a{scene, "A", {0, 0, 0}, 0};
    ActorRig b{scene, "B", {0, 0, 1}, 180};
    RecordingRig* manager = nullptr;
    Stage stage{scene, 100};
};

TEST_F(InteractionsManagerTest, ProgressRunsOnThePlaybackClockAndEndsWithACleanup) {
    EXPECT_EQ(manager->CurrentTypeData(), InteractionTypeData::None());
    manager->Setup(b.root, 2000, "StandingNormal", "hug", "Actor", "none");
    EXPECT_TRUE(manager->IsSetup());
    EXPECT_TRUE(manager->Enabled());
    EXPECT_EQ(manager->StartTime(), 10000);
    // One Setup produces two entries, the clean-up and then the setup, even when nothing was
    // running.
    ASSERT_EQ(manager->calls.size(), 2u);
    EXPECT_EQ(manager->calls[0].what, "cleanup");  // a setup always ends what ran first
    EXPECT_EQ(manager->calls[1].partner, "B");

    stage.Frames(10);  // clock 11000
    EXPECT_FLOAT_EQ(manager->Progress().back(), 0.5f);
    stage.Frames(10);  // 12000: the last update, then the cleanup in the same late frame
    EXPECT_FLOAT_EQ(manager->Progress().back(), 1.0f);
    EXPECT_EQ(manager->calls.back().what, "cleanup");
    EXPECT_FALSE(manager->IsSetup());
    EXPECT_FALSE(manager->Enabled());
    EXPECT_EQ(manager->CurrentTypeData(), InteractionTypeData::None());
    // The list must stop growing once the interaction has ended: an idle manager makes no calls in
    // later frames.
    const std::size_t count = manager->calls.size();
    stage.Frames(3);
    EXPECT_EQ(manager->calls.size(), count);
}

TEST_F(InteractionsManagerTest, NoneTypesRunNothingAndEmptyInteractionsEndAtTheFirstFrame) {
    manager->Setup(b.root, 2000, "", "", "", "");
    manager->Setup(b.root, 2000, "any", "none", "any", "none");
    // A None type still triggers the clean-up, one for each of the two calls, but returns before
    // the rig is set up.
    EXPECT_EQ(manager->Count("setup"), 0);
    EXPECT_EQ(manager->Count("cleanup"), 2);
    EXPECT_FALSE(manager->IsSetup());

    // Not a None type, because the stance and role are real, so the rig is set up; the first frame
    // then ends it without an update.
    manager->Setup(b.root, 2000, "StandingNormal", "", "Actor", "none");
    EXPECT_EQ(manager->Count("setup"), 1);
    stage.Frames(1);
    EXPECT_TRUE(manager->Progress().empty());
    EXPECT_FALSE(manager->IsSetup());
}

TEST_F(InteractionsManagerTest, ClockSetBackDurationZeroAndAnimatorOff) {
    manager->Setup(b.root, 1000, "StandingNormal", "hug", "Actor", "none");
    RenderTime::SetCurrentTimeMS(9400);
    stage.Frames(1);  // 9500
    // (9500 - 10000) / 1000 = -0.5: progress is not clamped at 0, and a negative value does not
    // end the interaction.
    EXPECT_FLOAT_EQ(manager->Progress().back(), -0.5f);
    EXPECT_TRUE(manager->IsSetup());

    // A zero duration counts as finished at the next frame, with progress 1 in place of a division
    // by zero.
    manager->Setup(b.root, 0, "StandingNormal", "hug", "Actor", "none");
    stage.Frames(1);
    EXPECT_FLOAT_EQ(manager->Progress().back(), 1.0f);
    EXPECT_FALSE(manager->IsSetup());

    manager->Setup(b.root, 5000, "StandingNormal", "hug", "Actor", "none");
    const std::size_t updates = manager->Progress().size();
    // With the animator off, the next frame ends the interaction without a last update, so the
    // update count stays as it was.
    a.animator->SetEnabled(false);
    stage.Frames(1);
    EXPECT_FALSE(manager->IsSetup());
    EXPECT_EQ(manager->Progress().size(), updates);
    manager->Cleanup();  // harmless when idle
    EXPECT_FALSE(manager->IsSetup());
}

} // namespace
} // namespace qv::test
