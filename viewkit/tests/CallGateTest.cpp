// Calls that arrive while the program's data is still loading wait behind the call gate, in
// order with the page's other calls and events, and are answered once it opens, or refused after
// the time-out; never answered from data that is not there yet.
#include "TestUtil.h"

#include <chrono>
#include <thread>

namespace viewkit::testing {
namespace {

using engine::Json;
using namespace std::chrono_literals;

// Each binding puts its name into seen, so a test can compare the order in which things ran. Both
// the gate and the Catalogue call look at loaded, which lets a wrong early run show up as "empty".
struct CallGateTest : PageFixture {
    void SetUp() override
    {
        PageFixture::SetUp();
        OpenPage([this](View& v) {
            v.BindCall("Free", [this] { seen.push_back("Free"); });
            v.BindCall("Catalogue", [this] {
                seen.push_back("Catalogue");
                return loaded ? std::string("loaded") : std::string("empty");
            });
            v.AddEventHandler("Clicked", [this](const std::string&, const Json&) { seen.push_back("Clicked"); });
        });
    }
    void GateUntilLoaded(std::chrono::milliseconds timeout)
    {
        // True means the call has to wait. The function reads loaded when it is asked, so a test
        // opens the gate by setting the flag, without calling SetCallGate again.
        kit.SetCallGate([this](const std::string& name) { return !loaded && name != "Free"; }, timeout);
    }
    void Updates(int n)
    {
        for (int i = 0; i < n; ++i) kit.Update();
    }

    bool loaded = false;
    std::vector<std::string> seen;
};

TEST_F(CallGateTest, AHeldCallIsAnsweredFromTheLoadedDataAndWhatFollowsItKeepsItsOrder)
{
    GateUntilLoaded(60s);
    const std::int64_t held = page.SendCall("Catalogue");
    page.Trigger("Clicked");
    const std::int64_t after = page.SendCall("Free");
    Updates(5);
    EXPECT_FALSE(page.ResultOf(held)) << "answered before its data was loaded";
    EXPECT_FALSE(page.ResultOf(after)) << "a free call does not overtake one that waits";
    EXPECT_TRUE(seen.empty());
    // One message is held for its own sake and two for order: the event and the free call came
    // after Catalogue, so they wait as well.
    EXPECT_EQ(kit.HeldMessages(), 3u);

    // A call that needs nothing goes through at once while nothing of its page waits.
    loaded = true;
    // A single update lets all three through, in the order they were sent.
    Updates(1);
    ASSERT_TRUE(page.ResultOf(held));
    EXPECT_EQ(page.ResultOf(held)->value, "loaded");
    ASSERT_TRUE(page.ResultOf(after));
    EXPECT_TRUE(page.ResultOf(after)->error.empty());
    EXPECT_EQ(seen, (std::vector<std::string>{"Catalogue", "Clicked", "Free"}));
    EXPECT_EQ(kit.HeldMessages(), 0u);
}

TEST_F(CallGateTest, FreeCallsPassWhileNothingWaits)
{
    GateUntilLoaded(60s);
    const auto r = page.Call("Free");
    ASSERT_TRUE(r.answered);
    EXPECT_TRUE(r.error.empty()) << r.error;
    EXPECT_EQ(seen, std::vector<std::string>{"Free"});
}

TEST_F(CallGateTest, ACallHeldPastTheTimeOutIsRefusedNotAnsweredWrong)
{
    // The limit is long enough for two updates to find the call still waiting. The sleep then
    // lasts twice the limit, and the update after it refuses the call.
    GateUntilLoaded(30ms);
    const std::int64_t held = page.SendCall("Catalogue");
    Updates(2);
    EXPECT_FALSE(page.ResultOf(held));
    std::this_thread::sleep_for(60ms);
    Updates(1);
    ASSERT_TRUE(page.ResultOf(held));
    EXPECT_NE(page.ResultOf(held)->error.find("did not finish loading"), std::string::npos) << page.ResultOf(held)->error;
    // No value goes with the refusal, so a page cannot take it for an empty catalogue.
    EXPECT_TRUE(page.ResultOf(held)->value.is_null());
    EXPECT_TRUE(seen.empty()) << "the call never ran on data that was not there";
}

TEST_F(CallGateTest, WhatAPageThatWentWasWaitingForIsDropped)
{
    GateUntilLoaded(60s);
    page.SendCall("Catalogue");
    page.Trigger("Clicked");
    Updates(2);
    EXPECT_EQ(kit.HeldMessages(), 2u);
    page.Die();
    Updates(2);
    EXPECT_EQ(kit.HeldMessages(), 0u);
    // Opening the gate after the page has gone shows that the messages were thrown away and do not
    // run late.
    loaded = true;
    Updates(2);
    EXPECT_TRUE(seen.empty());
}

TEST_F(CallGateTest, AFloodOfCallsIsBoundedAndTheRestRefused)
{
    GateUntilLoaded(60s);
    std::vector<std::int64_t> ids;
    // Three more than fit. The first MAX_HELD_MESSAGES are kept and the rest find no room, so the
    // last id must have an error while the gate is still closed.
    for (std::size_t i = 0; i < ViewKit::MAX_HELD_MESSAGES + 3; ++i) ids.push_back(page.SendCall("Catalogue"));
    Updates(3);
    EXPECT_EQ(kit.HeldMessages(), ViewKit::MAX_HELD_MESSAGES);
    ASSERT_TRUE(page.ResultOf(ids.back()));
    EXPECT_FALSE(page.ResultOf(ids.back())->error.empty());
    loaded = true;
    Updates(2);
    EXPECT_EQ(kit.HeldMessages(), 0u);
    ASSERT_TRUE(page.ResultOf(ids.front()));
    // The flood does not push out what was held before it: the oldest call is still answered with
    // real data.
    EXPECT_EQ(page.ResultOf(ids.front())->value, "loaded");
}

TEST_F(CallGateTest, WithoutAGateEveryCallRunsAtOnce)
{
    // A null function takes the gate away. The call then runs with loaded still false and says
    // "empty", the answer that a gate would have held back.
    kit.SetCallGate(nullptr, 0ms);
    const auto r = page.Call("Catalogue");
    ASSERT_TRUE(r.answered);
    EXPECT_EQ(r.value, "empty");
}

} // namespace
} // namespace viewkit::testing
