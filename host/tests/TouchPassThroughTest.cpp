// Pass-through touches: the native callback's coordinate flip and the grouping into fingers.
#include "UIHostTestSupport.h"

#include "host/events/UIEventQueue.h"
#include "host/events/UITouchEventInputHandler.h"

#include "engine/Log.h"

#include <cstdint>
#include <limits>
#include <thread>

namespace qv {
namespace {

// Phase numbers as the queue receives them. The value 2 has no name because no test here sends it.
// The callback tests further down write 0 and 4 directly.
constexpr std::int32_t B = 0, M = 1, E = 3, C = 4;

QuorvaneInputEvent Ev(std::int32_t id, std::int32_t phase, std::int32_t x = 0, std::int32_t y = 0) {
    return {id, phase, x, y};
}

// Reduces a group to its phases in arrival order, so one comparison checks the number, the kind
// and the order of its touches.
std::vector<std::int32_t> Phases(const TouchGroup& g) {
    std::vector<std::int32_t> out;
    for (const auto& t : g.Touches) out.push_back(t.Phase);
    return out;
}

class TouchGrouping : public ::testing::Test {
protected:
    // Initialize(false) has to come before the first AddEvent, since a queue drops events that
    // arrive earlier. The framework builds a new fixture for each test, so no group carries over
    // from one to the next.
    void SetUp() override {
        object = scene.CreateObject("UI");
        queue = object->AddComponent<UIEventQueue>();
        queue->Initialize(false);
    }
    engine::Scene scene;
    engine::Object* object = nullptr;
    UIEventQueue* queue = nullptr;
};

TEST_F(TouchGrouping, AFingerDownMovingAndLiftingIsOneGroup) {
    queue->AddEvent(Ev(1, B));
    queue->AddEvent(Ev(1, M));
    queue->AddEvent(Ev(1, M));
    // Queued events reach a group only in this pass; its argument is the current time in seconds.
    queue->GroupTouches(1.0f);
    ASSERT_EQ(queue->TouchGroupCount(), 1u);
    EXPECT_EQ(Phases(*queue->GetTouchGroup(0)), (std::vector<std::int32_t>{B, M, M}));
    EXPECT_FALSE(queue->GetTouchGroup(0)->Ended);

    queue->GroupTouches(1.1f); // a frame without events keeps the touches
    EXPECT_EQ(Phases(*queue->GetTouchGroup(0)), (std::vector<std::int32_t>{B, M, M}));

    // New events replace the touches kept from earlier passes, so the group now holds E alone and
    // not B, M, M, E.
    queue->AddEvent(Ev(1, E));
    queue->GroupTouches(1.2f);
    ASSERT_EQ(queue->TouchGroupCount(), 1u);
    EXPECT_EQ(Phases(*queue->GetTouchGroup(0)), (std::vector<std::int32_t>{E}));
    EXPECT_TRUE(queue->GetTouchGroup(0)->Ended);

    queue->AddEvent(Ev(2, B));
    // The ended group stayed readable for one pass and is dropped in this one, which leaves finger
    // 2 as the only group.
    queue->GroupTouches(1.3f);
    ASSERT_EQ(queue->TouchGroupCount(), 1u);
    EXPECT_EQ(queue->GetTouchGroup(0)->Identifier, 2);
}

TEST_F(TouchGrouping, DropsWhatHasNoOpenGroup) {
    // Neither a move nor an end opens a group by itself.
    queue->AddEvent(Ev(5, M));
    queue->AddEvent(Ev(6, E));
    queue->GroupTouches(0.0f);
    EXPECT_EQ(queue->TouchGroupCount(), 0u);

    // A Began for a finger whose group ended in the same pass finds the ended group first.
    queue->AddEvent(Ev(3, B));
    // After C the group is ended but still present, so the second B and the M that follows it are
    // discarded. The group keeps B, C, and no second group with id 3 appears.
    queue->AddEvent(Ev(3, C));
    queue->AddEvent(Ev(3, B));
    queue->AddEvent(Ev(3, M));
    queue->GroupTouches(0.5f);
    ASSERT_EQ(queue->TouchGroupCount(), 1u);
    EXPECT_EQ(Phases(*queue->GetTouchGroup(0)), (std::vector<std::int32_t>{B, C}));
    EXPECT_TRUE(queue->GetTouchGroup(0)->Ended);
}

TEST_F(TouchGrouping, AGroupQuietForMoreThanFiveSecondsTimesOut) {
    queue->AddEvent(Ev(7, B));
    queue->AddEvent(Ev(7, M));
    queue->GroupTouches(10.0f);
    engine::LogCapture log;
    // A pass without events does not restart the clock: the next one, at 15.5, still measures from
    // 10.0, finds 5.5 s and times the group out.
    queue->GroupTouches(15.0f); // exactly 5 s: still open
    EXPECT_FALSE(queue->GetTouchGroup(0)->Ended);
    queue->GroupTouches(15.5f);
    ASSERT_EQ(queue->TouchGroupCount(), 1u);
    EXPECT_TRUE(queue->GetTouchGroup(0)->Ended);
    // The timeout rewrites both kept touches, B and M, to C, so a reader of the group sees the
    // finger cancelled.
    EXPECT_EQ(Phases(*queue->GetTouchGroup(0)), (std::vector<std::int32_t>{C, C}));
    EXPECT_TRUE(log.Contains("touchgroup with id: 7 has timed out."));
    queue->GroupTouches(15.6f);
    EXPECT_EQ(queue->TouchGroupCount(), 0u);
}

TEST_F(TouchGrouping, IndexOutOfRangeGivesNone) {
    queue->AddEvent(Ev(1, B));
    queue->GroupTouches(0.f);
    EXPECT_EQ(queue->GetTouchGroup(-1), nullptr);
    // With one group the count is 1, which is the first index past the end.
    EXPECT_EQ(queue->GetTouchGroup(static_cast<int>(queue->TouchGroupCount())), nullptr);
    EXPECT_NE(queue->GetTouchGroup(0), nullptr);
}

TEST(TouchQueue, DisabledOrUninitialisedQueuesKeepNothing) {
    engine::Scene scene;
    auto* object = scene.CreateObject("UI");
    auto* before = object->AddComponent<UIEventQueue>();
    // Events added before Initialize are not saved up for later, as the pass after Initialize
    // confirms.
    before->AddEvent(Ev(1, B));
    before->GroupTouches(0.f);
    EXPECT_EQ(before->TouchGroupCount(), 0u);
    before->Initialize(false);
    before->GroupTouches(0.f);
    EXPECT_EQ(before->TouchGroupCount(), 0u) << "an event from before Initialize was dropped";

    auto* disabled = object->AddComponent<UIEventQueue>();
    // Passing true turns the queue off: the event added next is never grouped.
    disabled->Initialize(true);
    disabled->AddEvent(Ev(1, B));
    disabled->GroupTouches(0.f);
    EXPECT_EQ(disabled->TouchGroupCount(), 0u);
}

class TouchCallback : public testing::KitScene {
protected:
    // The height of 2400 is what y is subtracted from in the tests below.
    TouchCallback() : KitScene(1080, 2400) {}
};

TEST_F(TouchCallback, FlipsYToCountFromTheBottomAndQueuesFromTheKitsThread) {
    auto* queue = scene.CreateObject("UI")->AddComponent<UIEventQueue>();
    // Constructing the handler makes it the current Instance, which is how a touch delivered
    // through the static DeliverTouch finds this queue.
    UITouchEventInputHandler handler(queue);
    EXPECT_EQ(UITouchEventInputHandler::Instance(), &handler);
    queue->Initialize(false);
    std::thread kitThread([] { viewkit::ViewKit::DeliverTouch({4, 0, 30, 100}); });
    // Joining first guarantees that the touch has been delivered before the grouping pass looks
    // for it.
    kitThread.join();
    queue->GroupTouches(0.f);
    ASSERT_EQ(queue->TouchGroupCount(), 1u);
    // 2400 - 100 = 2300; x and the other fields pass through unchanged.
    EXPECT_EQ(queue->GetTouchGroup(0)->Touches.at(0), (QuorvaneInputEvent{4, 0, 30, 2300}));
}

TEST_F(TouchCallback, CoordinatesNearTheIntegerLimitsFlipWithoutOverflow) {
    auto* queue = scene.CreateObject("UI")->AddComponent<UIEventQueue>();
    UITouchEventInputHandler handler(queue);
    queue->Initialize(false);
    constexpr std::int32_t lo = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t hi = std::numeric_limits<std::int32_t>::max();
    // For the two lowest values 2400 - y exceeds the 32-bit range, so the result is held at the
    // maximum. The highest value gives 2400 - 2147483647 = -2147481247, which fits. Values outside
    // the display are not clamped to it: -1 becomes 2401.
    const struct {
        std::int32_t y, flipped;
    } cases[] = {{lo, hi}, {lo + 1, hi}, {hi, 2400 - hi}, {-1, 2401}, {2400, 0}};
    for (const auto& c : cases) {
        viewkit::ViewKit::DeliverTouch({9, 0, hi, c.y});
        queue->GroupTouches(0.f);
        ASSERT_EQ(queue->TouchGroupCount(), 1u) << c.y;
        EXPECT_EQ(queue->GetTouchGroup(0)->Touches.at(0), (QuorvaneInputEvent{9, 0, hi, c.flipped})) << c.y;
        // Phase 4 ends the group in the first pass and the second pass drops it, so the next case
        // starts without groups.
        viewkit::ViewKit::DeliverTouch({9, 4, 0, 0});
        queue->GroupTouches(0.f);
        queue->GroupTouches(0.f);
    }
}

} // namespace
} // namespace qv
