#include "TestUtil.h"

#include "engine/Log.h"

#include <cmath>

namespace viewkit::testing {
namespace {

using engine::Json;

struct BoundCallTest : PageFixture {};

TEST_F(BoundCallTest, EveryArgumentKindReachesTheCall)
{
    std::string seenText;
    int seenInt = 0;
    float seenFloat = 0;
    bool seenBool = false;
    OpenPage([&](View& v) {
        v.BindCall("All", [&](std::string s, int i, float f, bool b) {
            seenText = s;
            seenInt = i;
            seenFloat = f;
            seenBool = b;
        });
    });
    const auto r = page.Call("All", Json::array({"tëxt", -42, 2.5, true}));
    ASSERT_TRUE(r.answered);
    EXPECT_TRUE(r.error.empty()) << r.error;
    EXPECT_TRUE(r.value.is_null());
    EXPECT_EQ(seenText, "tëxt");
    EXPECT_EQ(seenInt, -42);
    EXPECT_FLOAT_EQ(seenFloat, 2.5f);
    EXPECT_TRUE(seenBool);
}

TEST_F(BoundCallTest, EveryResultKindReachesThePage)
{
    OpenPage([](View& v) {
        v.BindCall("None", [] {});
        v.BindCall("Text", [] { return std::string(R"({"a":1})"); });
        v.BindCall("Bool", [] { return false; });
        v.BindCall("Int", [](int a, int b) { return a * b; });
        v.BindCall("Wide", [](long long a) { return a + 1; });
    });
    const struct {
        const char* name;
        Json args;
        Json expected;
    } cases[] = {
        {"None", Json::array(), nullptr},
        {"Text", Json::array(), R"({"a":1})"},
        {"Bool", Json::array(), false},
        {"Int", Json::array({6, -7}), -42},
        {"Wide", Json::array({4000000000LL}), 4000000001LL},
    };
    for (const auto& c : cases) {
        const auto r = page.Call(c.name, c.args);
        ASSERT_TRUE(r.answered) << c.name;
        EXPECT_TRUE(r.error.empty()) << c.name << ": " << r.error;
        EXPECT_EQ(r.value, c.expected) << c.name;
    }
}

TEST_F(BoundCallTest, ArgumentsThatDoNotFitAreRefusedWithoutCalling)
{
    int calls = 0;
    OpenPage([&](View& v) {
        v.BindCall("Typed", [&](std::string, int, float, bool) { ++calls; });
    });
    const Json cases[] = {
        Json::array(),                              // too few
        Json::array({"a", 1, 1.0, true, 5}),        // too many
        Json::array({1, 1, 1.0, true}),             // number for text
        Json::array({"a", 1.5, 1.0, true}),         // fraction for integer
        Json::array({"a", "1", 1.0, true}),         // text for integer
        Json::array({"a", 4294967296LL, 1.0, true}),// integer out of range
        Json::array({"a", 1, "x", true}),           // text for float
        Json::array({"a", 1, 1.0, 1}),              // number for boolean
        Json::array({"a", 1, 1.0, nullptr}),        // null for boolean
        Json::object(),                             // not a list
    };
    for (const auto& args : cases) {
        const auto r = page.Call("Typed", args);
        ASSERT_TRUE(r.answered) << args.dump();
        EXPECT_FALSE(r.error.empty()) << args.dump();
    }
    EXPECT_EQ(calls, 0);
    // An integral float is an integer; an integer is a float.
    const auto ok = page.Call("Typed", Json::array({"a", 3.0, 2, false}));
    EXPECT_TRUE(ok.error.empty()) << ok.error;
    EXPECT_EQ(calls, 1);
}

TEST_F(BoundCallTest, FailingAndUnknownCallsRejectThePageCallAndTheKitGoesOn)
{
    OpenPage([](View& v) {
        v.BindCall("Throws", []() -> std::string { throw std::runtime_error("boom"); });
        v.BindCall("Fine", [] { return 1; });
    });
    engine::LogCapture log;
    const auto failed = page.Call("Throws");
    ASSERT_TRUE(failed.answered);
    EXPECT_FALSE(failed.error.empty());
    EXPECT_TRUE(log.Contains("boom"));
    const auto unknown = page.Call("Missing");
    ASSERT_TRUE(unknown.answered);
    EXPECT_NE(unknown.error.find("Missing"), std::string::npos);
    EXPECT_EQ(page.Call("Fine").value, 1);
}

TEST_F(BoundCallTest, CallsRunOnTheUpdatingThreadInsideUpdate)
{
    bool insideUpdate = false;
    std::thread::id thread;
    OpenPage([&](View& v) {
        v.BindCall("Where", [&] {
            insideUpdate = kit.IsUpdating();
            thread = std::this_thread::get_id();
        });
    });
    const auto id = page.SendCall("Where");
    EXPECT_FALSE(page.ResultOf(id).has_value()) << "answered before the frame update";
    kit.Update();
    EXPECT_TRUE(page.ResultOf(id).has_value());
    EXPECT_TRUE(insideUpdate);
    EXPECT_EQ(thread, std::this_thread::get_id());
}

TEST_F(BoundCallTest, ACallMayDestroyItsOwnViewOrRebindItself)
{
    OpenPage([&](View& v) {
        v.BindCall("Rebind", [&] {
            view->BindCall("Rebind", [] { return 2; });
            return 1;
        });
        v.BindCall("Destroy", [&] { listener.DestroyView(); });
    });
    EXPECT_EQ(page.Call("Rebind").value, 1);
    EXPECT_EQ(page.Call("Rebind").value, 2);
    const auto id = page.SendCall("Destroy");
    kit.Update();
    EXPECT_EQ(listener.GetView(), nullptr);
    EXPECT_FALSE(page.ResultOf(id).has_value());
    EXPECT_TRUE(page.ClosedByProgram());
}

TEST_F(BoundCallTest, BindingsAreDroppedWhenThePageGoesAndBoundAgainOnTheNextPage)
{
    int readies = 0;
    OpenPage([&](View& v) {
        ++readies;
        v.BindCall("Ping", [] { return std::string("pong"); });
    });
    EXPECT_EQ(page.Call("Ping").value, "pong");
    page.Die();
    kit.Update();
    EXPECT_FALSE(view->HasCall("Ping"));

    FakePage next(kit);
    next.OpenAndUpdate(*view);
    EXPECT_EQ(readies, 2);
    EXPECT_EQ(next.Call("Ping").value, "pong");
}

} // namespace
} // namespace viewkit::testing
