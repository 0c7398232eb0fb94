/*
 * Checks how a page's call by name reaches a C++ function bound with BindCall, and what the page
 * gets back. OpenPage takes a function that makes the bindings on the view; page.Call then sends a
 * JSON list of arguments and returns an answer holding a value or an error. Where the moment of
 * running matters, page.SendCall and page.ResultOf split that into two halves with kit.Update
 * between them. The bound lambdas mostly report by writing to locals of the test, which therefore
 * have to be declared before OpenPage and outlive the calls.
 */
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
    // A function without a result still answers, with null. The empty error is what tells this
    // from a refused call.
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
        // Text that happens to be JSON must arrive as text. The expected value is the same string,
        // so a kit that parsed it into an object would fail the comparison.
        v.BindCall("Text", [] { return std::string(R"({"a":1})"); });
        v.BindCall("Bool", [] { return false; });
        v.BindCall("Int", [](int a, int b) { return a * b; });
        // 4000000000 does not fit 32 bits, so a cut to int on the way in or out would change the
        // result.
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
    // Counts runs of the body. Refusal has to come before the call, so this stays 0 through the
    // whole table and the one good call at the end makes it 1.
    int calls = 0;
    OpenPage([&](View& v) {
        v.BindCall("Typed", [&](std::string, int, float, bool) { ++calls; });
    });
    // The large whole numbers matter because converting an out-of-range floating value to int is
    // undefined in C++: the range must be checked first. 2147483648.0 has no fraction and is one
    // past the largest int, so the range check alone can refuse it. Likewise -1e39 is a fine
    // double, but float ends near 3.4e38.
    const Json cases[] = {
        Json::array(),                              // too few
        Json::array({"a", 1, 1.0, true, 5}),        // too many
        Json::array({1, 1, 1.0, true}),             // number for text
        Json::array({"a", 1.5, 1.0, true}),         // fraction for integer
        Json::array({"a", "1", 1.0, true}),         // text for integer
        Json::array({"a", 4294967296LL, 1.0, true}),// integer out of range
        Json::array({"a", 1e300, 1.0, true}),       // integral float far out of range
        Json::array({"a", -1e300, 1.0, true}),
        Json::array({"a", 2147483648.0, 1.0, true}),// just past the end
        Json::array({"a", -2147483649.0, 1.0, true}),
        Json::array({"a", 1, 1e300, true}),         // a float cannot hold it
        Json::array({"a", 1, -1e39, true}),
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
    // 3.0 is taken as the int and 2 as the float, so the refusals above depend on the value and
    // not on how the number was written.
    EXPECT_TRUE(ok.error.empty()) << ok.error;
    EXPECT_EQ(calls, 1);
}

TEST_F(BoundCallTest, IntegerEdgesAreExactForEveryWidth)
{
    std::vector<std::string> seen;
    OpenPage([&](View& v) {
        v.BindCall("Wide", [&](std::int64_t a, std::uint32_t b, std::int16_t c, double d) {
            seen.push_back(std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) + " " + std::to_string(d));
        });
    });
    // The hard edge is at 64 bits. INT64_MAX is not exact as a double and rounds up to 2^63, so a
    // plain "value <= max" done in doubles would let 9223372036854775808.0 through. The lower end,
    // -2^63, is exact and has to be accepted.
    const struct {
        Json args;
        const char* expected; // nullptr: refused
    } cases[] = {
        {Json::array({INT64_MIN, 4294967295u, -32768, 1e300}), "-9223372036854775808 4294967295 -32768 "},
        {Json::array({-9223372036854775808.0, 0, 32767, -1e300}), "-9223372036854775808 0 32767 "},
        {Json::array({9223372036854775808.0, 0, 0, 0}), nullptr},  // 2^63 is past int64
        {Json::array({0, -1, 0, 0}), nullptr},                     // negative for unsigned
        {Json::array({0, 4294967296.0, 0, 0}), nullptr},
        {Json::array({0, 0, 32768, 0}), nullptr},
        {Json::array({0, 0, -32769.0, 0}), nullptr},
        {Json::array({UINT64_MAX, 0, 0, 0}), nullptr},
    };
    for (const auto& c : cases) {
        seen.clear();
        const auto r = page.Call("Wide", c.args);
        ASSERT_TRUE(r.answered) << c.args.dump();
        if (c.expected) {
            ASSERT_EQ(seen.size(), 1u) << c.args.dump() << ": " << r.error;
            // rfind from position 0 is a test for a prefix. The double comes last in the text and
            // is left out of the comparison, because std::to_string writes 1e300 out with some 300
            // digits.
            EXPECT_EQ(seen[0].rfind(c.expected, 0), 0u) << seen[0];
        } else {
            EXPECT_TRUE(seen.empty()) << c.args.dump();
            // The wording is checked too, so that a refusal for another reason, such as a wrong
            // count of arguments, does not pass as a range error.
            EXPECT_NE(r.error.find("in range"), std::string::npos) << r.error;
        }
    }
}

TEST_F(BoundCallTest, FailingAndUnknownCallsRejectThePageCallAndTheKitGoesOn)
{
    OpenPage([](View& v) {
        v.BindCall("Throws", []() -> std::string { throw std::runtime_error("boom"); });
        v.BindCall("Fine", [] { return 1; });
    });
    // Must exist before the call, since it has to catch what is logged while the call fails. The
    // exception's text is looked for in the log; of the page's error the test asks only that there
    // is one.
    engine::LogCapture log;
    const auto failed = page.Call("Throws");
    ASSERT_TRUE(failed.answered);
    EXPECT_FALSE(failed.error.empty());
    EXPECT_TRUE(log.Contains("boom"));
    const auto unknown = page.Call("Missing");
    ASSERT_TRUE(unknown.answered);
    EXPECT_NE(unknown.error.find("Missing"), std::string::npos);
    // A good call after both failures shows that neither the exception nor the unknown name has
    // stopped the kit.
    EXPECT_EQ(page.Call("Fine").value, 1);
}

TEST_F(BoundCallTest, CallsRunOnTheUpdatingThreadInsideUpdate)
{
    bool insideUpdate = false;
    std::thread::id thread;
    OpenPage([&](View& v) {
        v.BindCall("Where", [&] {
            // Has to be asked inside the call: insideUpdate starts out false, so it turns true
            // only if the body ran during an update.
            insideUpdate = kit.IsUpdating();
            thread = std::this_thread::get_id();
        });
    });
    // Sending alone runs nothing. The call waits for the next kit.Update, which executes it on the
    // thread that called Update.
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
            // This replaces the very function that is running, so the kit must keep the old one
            // alive until it returns. The first call still gives 1, the next one 2.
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
    // The call did run, but its view went before it could be answered, so the page sees the
    // connection closed by the program instead of a result.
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
    // The kit notices in Update that the page has gone; the bindings are looked for after that.
    kit.Update();
    EXPECT_FALSE(view->HasCall("Ping"));

    // A second page on the same view. It runs the function given to OpenPage again, which is why
    // readies reaches 2 without a second OpenPage.
    FakePage next(kit);
    next.OpenAndUpdate(*view);
    EXPECT_EQ(readies, 2);
    EXPECT_EQ(next.Call("Ping").value, "pong");
}

} // namespace
} // namespace viewkit::testing
