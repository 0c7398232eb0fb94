/*
 * Checks the events that pass between a view and its page, along with touches, the keyboard,
 * navigation and a second view on top. TriggerEvent goes from the program to the connected page,
 * and the fake page keeps what it received for Events and Messages. In the other direction the
 * page's Trigger, Keyboard and Navigate are handled in kit.Update, so the tests update before
 * looking at results. Touches are the exception and reach the native callback without an update.
 */
#include "TestUtil.h"

#include <mutex>

namespace viewkit::testing {
namespace {

using engine::Json;

struct EventTest : PageFixture {};

TEST_F(EventTest, ScriptEventsCarryEveryArgumentKind)
{
    OpenPage([](View&) {});
    view->TriggerEvent("none");
    view->TriggerEvent("text", "hello");
    // JSON text is an ordinary string argument: the page gets the text itself and not an object
    // with an id.
    view->TriggerEvent("json", R"({"id":1})");
    view->TriggerEvent("integer", std::int64_t{-7});
    view->TriggerEvent("two", "a", "b");
    view->TriggerEvent("null", nullptr);
    const std::vector<std::pair<std::string, Json>> expected = {
        {"none", Json::array()},
        {"text", Json::array({"hello"})},
        {"json", Json::array({R"({"id":1})"})},
        {"integer", Json::array({-7})},
        {"two", Json::array({"a", "b"})},
        {"null", Json::array({nullptr})},
    };
    const auto events = page.Events();
    ASSERT_EQ(events.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(events[i].name, expected[i].first);
        EXPECT_EQ(events[i].args, expected[i].second) << expected[i].first;
    }
}

TEST_F(EventTest, EventsWithoutAConnectedPageAreDropped)
{
    // No page is connected yet, and the event is not kept for the one that follows.
    view->TriggerEvent("early", "x");
    OpenPage([](View&) {});
    view->TriggerEvent("late", "y");
    page.Die();
    // Lets the kit see that the page has gone before the last event is sent.
    kit.Update();
    view->TriggerEvent("after", "z");
    const auto events = page.Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "late");
}

TEST_F(EventTest, PageEventsReachHandlersByNameAndTheAllHandler)
{
    std::vector<std::string> seen;
    OpenPage([&](View& v) {
        v.AddEventHandler("tap", [&](const std::string& name, const Json& args) { seen.push_back(name + args.dump()); });
        // "all" is a special name that receives events of other names too. For "tap" the handler
        // under its own name runs first, then this one; "other" has no handler of its own and
        // comes only here.
        v.AddEventHandler("all", [&](const std::string& name, const Json&) { seen.push_back("all:" + name); });
    });
    page.Trigger("tap", Json::array({1, "x"}));
    page.Trigger("other");
    kit.Update();
    EXPECT_EQ(seen, (std::vector<std::string>{"tap[1,\"x\"]", "all:tap", "all:other"}));
}

// The touch callback is a plain function pointer and cannot capture, so its records and their lock
// live outside the test.
std::mutex g_touchMutex;
std::vector<TouchRecord> g_touches;
void RecordTouch(const TouchRecord* r)
{
    std::lock_guard lock(g_touchMutex);
    g_touches.push_back(*r);
}

TEST_F(EventTest, TouchesGoToTheNativeCallbackAsRecordsWithoutAFrame)
{
    OpenPage([](View&) {});
    ViewKit::SetTouchEventCallback(&RecordTouch);
    page.Touch(7, TouchPhase::Began, 10, 20);
    page.Touch(7, TouchPhase::Moved, 11, 21);
    page.Touch(7, TouchPhase::Ended, 12, 22);
    // After null is set, the fourth touch goes nowhere, so three records are expected and the last
    // is the one that ended at 12, 22.
    ViewKit::SetTouchEventCallback(nullptr);
    page.Touch(7, TouchPhase::Began, 1, 1);
    std::lock_guard lock(g_touchMutex);
    ASSERT_EQ(g_touches.size(), 3u);
    const TouchRecord& last = g_touches.back();
    EXPECT_EQ(last.identifier, 7);
    EXPECT_EQ(last.phase, static_cast<std::int32_t>(TouchPhase::Ended));
    EXPECT_EQ(last.coordX, 12);
    EXPECT_EQ(last.coordY, 22);
    // The list outlasts the test, so it is emptied for a repeated run in the same process.
    g_touches.clear();
}

TEST_F(EventTest, KeyboardVisibilityIsRaisedOnTheKit)
{
    std::vector<std::pair<bool, int>> seen;
    kit.KeyboardVisibilityChanged.Subscribe([&](bool visible, const KeyboardArea& a) { seen.emplace_back(visible, a.height); });
    OpenPage([](View&) {});
    // The fourth number is the height, 300 here. Hiding sends an empty area, which gives the 0 in
    // the expected list.
    page.Keyboard(true, {0, 600, 800, 300});
    page.Keyboard(false, {});
    kit.Update();
    EXPECT_EQ(seen, (std::vector<std::pair<bool, int>>{{true, 300}, {false, 0}}));
}

TEST_F(EventTest, NavigationHandlersDecideOnlyWhileInterceptionIsOn)
{
    std::vector<std::string> asked;
    listener.NavigationRequest.Subscribe([&](const std::string& url, NavigationResponse& r) {
        asked.push_back(url);
        if (url.find("deny") != std::string::npos) r.Deny();
    });
    // Allows everything, after the first handler. An address with "deny" is thus refused and then
    // allowed, and the refusal must win because it came first.
    listener.NavigationRequest.Subscribe([](const std::string&, NavigationResponse& r) { r.Allow(); });
    OpenPage([](View&) {});

    const auto before = page.Navigate("https://example.invalid/deny");
    kit.Update();
    // The address contains "deny", yet it goes through: without interception the handlers are not
    // asked at all.
    EXPECT_EQ(page.NavigationAnswer(before), true) << "not intercepted yet";
    EXPECT_TRUE(asked.empty());

    view->SetInterceptNavigation(true);
    const auto denied = page.Navigate("https://example.invalid/deny");
    const auto allowed = page.Navigate("https://example.invalid/fine");
    const std::string own = kit.Origin() + "/" + kit.Token() + "/UserInterface/next.html?a=1&qvview=1";
    const auto mapped = page.Navigate(own);
    kit.Update();
    EXPECT_EQ(page.NavigationAnswer(denied), false) << "the first answer stands";
    EXPECT_EQ(page.NavigationAnswer(allowed), true);
    EXPECT_EQ(page.NavigationAnswer(mapped), true);
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[2], "qvui://UserInterface/next.html?a=1") << "own addresses in the page's scheme, token removed";
}

} // namespace
} // namespace viewkit::testing

namespace viewkit::testing {
namespace {

TEST_F(EventTest, LaterViewsAreShownOverTheFirstViewsPage)
{
    OpenPage([](View&) {});
    ViewListener modal(400, 300);
    ViewSettings s;
    s.page = "https://example.invalid/sign-in";
    s.isTransparent = true;
    View* second = kit.CreateView(s, modal);
    // A move reaches the page as another openView with the same address and the new position, so
    // the list holds two opens, y=0 and y=120, before the close.
    second->Move(0, 120);
    modal.DestroyView();
    std::vector<std::string> seen;
    for (const auto& m : page.Messages()) {
        const std::string type = m["type"];
        if (type == "openView") seen.push_back("open " + m["url"].get<std::string>() + " y=" + std::to_string(m["y"].get<int>()));
        if (type == "closeView") seen.push_back("close");
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"open https://example.invalid/sign-in y=0",
                                              "open https://example.invalid/sign-in y=120", "close"}));
}

} // namespace
} // namespace viewkit::testing
