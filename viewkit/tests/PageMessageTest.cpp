// Page messages as a hostile page sends them: parsed under limits, checked by shape, refused
// with an answer, and never costing the other messages of the frame or the server its service.
#include "ServedView.h"

#include "viewkit/LogText.h"
#include "viewkit/PageMessage.h"
#include "viewkit/RequestGuard.h"

#include "engine/Log.h"

#include <cmath>
#include <future>
#include <limits>

namespace viewkit::testing {
namespace {

using engine::Json;

// Wraps inner in depth arrays: Nested(2) gives [[1]]. Opening and closing brackets balance, so the
// depth is the one thing a parser can object to when inner is itself valid.
std::string Nested(std::size_t depth, const std::string& inner = "1")
{
    return std::string(depth, '[') + inner + std::string(depth, ']');
}

TEST(PageMessageParse, LimitsHoldWhileParsing)
{
    // Limits small enough that a short literal can sit exactly on a boundary or one step past it.
    PageMessage::Limits small;
    small.maxBytes = 1000;
    small.maxDepth = 8;
    small.maxValues = 20;
    // The error column holds a fragment to look for in the message, not the whole of it. Some
    // cases turn on their numbers: 1000 letters and two quotes make 1002 bytes against a limit of
    // 1000, and 1e999 is larger than the largest double, about 1.8e308, so it is refused as a
    // number that cannot be held.
    const struct {
        const char* what;
        std::string text;
        const char* error; // empty: parses
    } cases[] = {
        {"within every limit", R"({"type":"call","args":[[[1]]]})", ""},
        {"exactly the depth", Nested(8), ""},
        {"one level too deep", Nested(9), "nested deeper than 8"},
        {"deep objects", [] {
             // Nine nested objects against a depth of 8: objects count towards the depth just as
             // arrays do.
             std::string t;
             for (int i = 0; i < 9; ++i) t += "{\"a\":";
             return t + "1" + std::string(9, '}');
         }(),
         "nested deeper than 8"},
        {"over the byte limit", "\"" + std::string(1000, 'x') + "\"", "larger than 1000 bytes"},
        {"not JSON", "{\"type\":", "not JSON"},
        {"trailing text", "{} {}", "not JSON"},
        {"empty", "", "not JSON"},
        {"a number beyond double", "[1e999]", "not JSON"},
    };
    for (const auto& c : cases) {
        std::string error;
        const auto parsed = PageMessage::Parse(c.text, error, small);
        if (std::string(c.error).empty()) {
            EXPECT_TRUE(parsed.has_value()) << c.what << ": " << error;
        } else {
            EXPECT_FALSE(parsed.has_value()) << c.what;
            EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
        }
    }
    std::string error;
    std::string many = "[";
    // Builds thirty ones in a flat array. That is 61 bytes and one level, well inside the other
    // two limits, so the refusal can come from the count of values alone.
    for (int i = 0; i < 30; ++i) many += (i ? ",1" : "1");
    many += "]";
    EXPECT_FALSE(PageMessage::Parse(many, error, small));
    EXPECT_NE(error.find("more than 20 values"), std::string::npos) << error;

    // The defaults: 100,000 levels is refused without using the stack, 64 are fine.
    EXPECT_FALSE(PageMessage::Parse(Nested(100000), error));
    EXPECT_NE(error.find("nested deeper than 64"), std::string::npos) << error;
    EXPECT_TRUE(PageMessage::Parse(Nested(64), error)) << error;
}

// Parse and Check are separate steps. Each text here is valid JSON and must get through Parse;
// Check then returns an empty text for a message of the right shape and a reason for any other.
TEST(PageMessageCheck, EveryTypeHasItsShape)
{
    // A valid double, so it passes Parse, yet far outside 32 bits, so Check has to refuse it
    // before anything converts it to an integer.
    const std::string big = "1e300";
    // The edges are exact. The refused id 9007199254740992 is 2 to the 53rd, where doubles stop
    // telling neighbouring integers apart. A touch at 2147483647 is accepted and one at 2147483648
    // is not. Fractions differ by type: a touch coordinate of 0.5 is refused, while a keyboard
    // area may contain 600.5, and its width and height still have to be in range.
    const struct {
        const char* what;
        std::string text;
        bool ok;
    } cases[] = {
        {"call", R"({"type":"call","id":1,"name":"a","args":["x",1,true]})", true},
        {"call without args", R"({"type":"call","id":1,"name":"a"})", true},
        {"call name a number", R"({"type":"call","id":1,"name":5,"args":[]})", false},
        {"call without id", R"({"type":"call","name":"a"})", false},
        {"call id a text", R"({"type":"call","id":"1","name":"a"})", false},
        {"call id huge", R"({"type":"call","id":1e300,"name":"a"})", false},
        {"call id past exact script numbers", R"({"type":"call","id":9007199254740992,"name":"a"})", false},
        {"call id a fraction", R"({"type":"call","id":1.5,"name":"a"})", false},
        {"call args an object", R"({"type":"call","id":1,"name":"a","args":{"0":1}})", false},
        {"event", R"({"type":"event","name":"e","args":[]})", true},
        {"event name null", R"({"type":"event","name":null})", false},
        {"hello", R"({"type":"hello","token":"t","view":"3","path":"/t/UserInterface/a.html"})", true},
        {"hello path a number", R"({"type":"hello","token":"t","path":7})", false},
        {"hello view negative", R"({"type":"hello","token":"t","view":-1})", false},
        {"hello token missing", R"({"type":"hello"})", false},
        {"pong", R"({"type":"pong"})", true},
        {"touch", R"({"type":"touch","touches":[[1,0,10,20],[2,3,-5,2147483647]]})", true},
        {"touch x beyond 32 bits", R"({"type":"touch","touches":[[1,0,2147483648,0]]})", false},
        {"touch y huge", R"({"type":"touch","touches":[[1,0,0,)" + big + "]]}", false},
        {"touch x a fraction", R"({"type":"touch","touches":[[1,0,0.5,0]]})", false},
        {"touch phase 9", R"({"type":"touch","touches":[[1,9,0,0]]})", false},
        {"touch of three fields", R"({"type":"touch","touches":[[1,0,0]]})", false},
        {"touches not a list", R"({"type":"touch","touches":5})", false},
        {"keyboard", R"({"type":"keyboard","visible":true,"area":[0,1200,1080,600.5]})", true},
        {"keyboard visible a text", R"({"type":"keyboard","visible":"yes"})", false},
        {"keyboard area huge", R"({"type":"keyboard","visible":true,"area":[0,0,)" + big + ",1]}", false},
        {"keyboard area short", R"({"type":"keyboard","visible":false,"area":[0,0]})", false},
        {"navigate", R"({"type":"navigate","id":2,"url":"http://x.invalid/"})", true},
        {"navigate url an object", R"({"type":"navigate","id":2,"url":{}})", false},
        {"unknown type", R"({"type":"launch","id":1})", false},
        {"type a number", R"({"type":1})", false},
        {"not an object", R"(["call",1])", false},
    };
    for (const auto& c : cases) {
        std::string error;
        const auto parsed = PageMessage::Parse(c.text, error);
        // Fatal rather than an EXPECT, because the next line dereferences the result.
        ASSERT_TRUE(parsed) << c.what << ": " << error;
        EXPECT_EQ(PageMessage::Check(*parsed).empty(), c.ok) << c.what << ": " << PageMessage::Check(*parsed);
    }
}

// LogText has to keep one message on one log line and stay unambiguous. Line breaks, other control
// characters and the Unicode line separators become visible escapes, and ordinary UTF-8 passes
// through unchanged.
TEST(PageLogText, ControlsSeparatorsAndBadBytesCannotForgeLines)
{
    const struct {
        std::string in, out;
    } cases[] = {
        {"plain text é ✓", "plain text é ✓"},
        {"a\nb\rc\td", "a\\nb\\rc\\td"},
        {"back\\slash", "back\\\\slash"},
        {std::string("nul\0x", 5), "nul\\x00x"},
        {"\x1b[31mred", "\\x1b[31mred"},
        {"del\x7f", "del\\x7f"},
        {"sep\xe2\x80\xa8" "par\xe2\x80\xa9", "sep\\u2028par\\u2029"},
        {"c1\xc2\x85", "c1\\u0085"},
        {"bad\xff\xc3", "bad\\xff\\xc3"},
        {"overlong\xc0\xaf", "overlong\\xc0\\xaf"},
        {"surrogate\xed\xa0\x80", "surrogate\\xed\\xa0\\x80"},
    };
    for (const auto& c : cases) EXPECT_EQ(LogText(c.in), c.out) << c.in;
    // The limit counts bytes of input, and the note gives the full size: 4 of 10 bytes are shown.
    EXPECT_EQ(LogText(std::string(10, 'x'), 4), "xxxx... (10 bytes)");
    // The limit of 3 falls between the two bytes of the last character, so the c3 left over is
    // treated as a bad byte and escaped.
    EXPECT_EQ(LogText("ab\xc3\xa9", 3), "ab\\xc3... (4 bytes)") << "a character cut by the limit is not half-printed";
}

class HostileMessages : public PageFixture {};

// Sends twelve messages and accounts for each refusal three ways: by the result of its call, by an
// "error" message, and by a log line. The sums below hold for exactly this list, so adding a
// message to the frame means counting again.
TEST_F(HostileMessages, AreRefusedWithAnAnswerLoggedOnceAndCostTheFrameNothing)
{
    int adds = 0;
    std::vector<std::string> events;
    KeyboardArea keyboard{};
    int keyboardEvents = 0;
    kit.KeyboardVisibilityChanged.Subscribe([&](bool, const KeyboardArea& a) {
        keyboard = a;
        ++keyboardEvents;
    });
    OpenPage([&](View& v) {
        v.BindCall("Add", [&](int a, int b) {
            ++adds;
            return a + b;
        });
        v.AddEventHandler("all", [&](const std::string& name, const Json&) { events.push_back(name); });
    });
    // Created after OpenPage, so the lines logged while the page opened do not enter the count.
    engine::LogCapture log;
    // Marks where the answers to this frame begin; what the page received while opening lies
    // before it.
    const std::size_t before = page.Messages().size();
    // One frame: good and hostile messages mixed.
    const std::vector<std::string> frame = {
        R"({"type":"call","id":100,"name":"Add","args":[1,2]})",
        R"({"type":"call","id":101,"name":7,"args":[]})",
        Nested(100000, "{\"type\":\"call\"}"),
        R"({"type":"keyboard","visible":"yes"})",
        R"({"type":"call","id":102,"name":"Add","args":[1e300,1]})",
        R"({"type":"call","id":103,"name":"Add","args":[2,"3"]})",
        R"({"type":"hello","token":"x","path":5})",
        R"({"type":"touch","touches":[[1,0,-2147483649,0]]})",
        R"({"type":"event","name":"after","args":[]})",
        "\xff\xfe not even text",
        R"({"type":"keyboard","visible":true,"area":[0,-2147483648,2147483647,1e9]})",
        R"({"type":"call","id":104,"name":"Add","args":[40,2]})",
    };
    for (const auto& m : frame) page.SendRaw(m);
    // A single Update handles the whole list, which shows that a refused message does not hold up
    // the ones after it.
    kit.Update();

    // Calls 100 and 104. Call 101 fails on its shape, and 102 and 103 fail while their arguments
    // are converted, so the function body does not run for them.
    EXPECT_EQ(adds, 2);
    EXPECT_EQ(events, std::vector<std::string>{"after"});
    // The keyboard message with the text "yes" is refused and raises nothing; the later one, with
    // the extreme values, raises the event.
    EXPECT_EQ(keyboardEvents, 1);
    // The area lists x, y, width and height. The smallest and largest 32-bit values must arrive
    // unchanged, with no wrapping on the way to int.
    EXPECT_EQ(keyboard.y, std::numeric_limits<int>::min());
    EXPECT_EQ(keyboard.width, std::numeric_limits<int>::max());
    EXPECT_EQ(page.ResultOf(100)->value, 3);
    EXPECT_EQ(page.ResultOf(104)->value, 42);
    // Call 101 has a number for its name but a usable id, so its refusal can still go back as the
    // result of that call, like the failures of 102 and 103.
    for (std::int64_t id : {101, 102, 103}) {
        const auto r = page.ResultOf(id);
        ASSERT_TRUE(r) << id << " is answered";
        EXPECT_FALSE(r->error.empty()) << id;
    }
    EXPECT_NE(page.ResultOf(102)->error.find("in range"), std::string::npos) << page.ResultOf(102)->error;
    // Refusals that name no call are answered with an "error" message.
    int errors = 0;
    const auto messages = page.Messages();
    for (std::size_t i = before; i < messages.size(); ++i) errors += messages[i].value("type", "") == "error";
    // The deep nesting, the keyboard text, the hello with a numeric path, the touch below 32 bits
    // and the bytes that are not text: five refusals with no call id to answer.
    EXPECT_EQ(errors, 5);
    int logged = 0;
    for (const auto& line : log.Lines()) logged += line.text.find("refused a page message") != std::string::npos;
    // The five above plus call 101, whose shape was refused. Calls 102 and 103 have a valid shape
    // and fail later, in the call itself, so they are not logged as refused messages.
    EXPECT_EQ(logged, 6) << "each refused message is logged once";
    EXPECT_TRUE(view->IsPageConnected()) << "the page keeps its connection";
}

// Refusing a message must stay cheap when it is repeated: 500 misfits may leave fewer than 30 log
// lines, and a call sent afterwards still gets its answer.
TEST_F(HostileMessages, APageThatOnlySendsMisfitsDoesNotFillTheLog)
{
    OpenPage([](View&) {});
    engine::LogCapture log;
    for (int i = 0; i < 500; ++i) page.SendRaw(R"({"type":"call","id":1,"name":false})");
    kit.Update();
    EXPECT_LT(log.Lines().size(), 30u);
    EXPECT_TRUE(page.Call("Missing").answered) << "still answered";
}

TEST(HostileSocket, DeepOversizedAndBrokenFramesOverTheWireLeaveTheProgramServing)
{
    ServedView served;
    ViewKit& kit = served.kit;
    ASSERT_TRUE(served.Start([](View& v) { v.BindCall("Add", [](int a, int b) { return a + b; }); }));
    View* view = served.view;
    // Says hello and checks the two greetings in order, settings before ready. They have to be
    // read off here, or the first exchange would take one of them for its answer. An ASSERT in a
    // lambda leaves just the lambda, not the test.
    const auto open = [&](WsClient& ws) {
        ws.Hello({{"view", view->Id()}});
        const std::string settings = served.Read(ws);
        ASSERT_EQ(Json::parse(settings, nullptr, false).value("type", ""), "settings") << settings;
        ASSERT_EQ(Json::parse(served.Read(ws), nullptr, false).value("type", ""), "ready");
    };
    // Relies on one answer per message, in order: a message without an answer would leave the read
    // waiting, and a second answer would shift all later ones. served.Read pumps the kit while it
    // waits.
    const auto exchange = [&](WsClient& ws, const std::string& text) {
        ws.Send(text);
        return served.Read(ws);
    };

    WsClient ws(kit.Port(), kit.Token());
    open(ws);
    // Each text is paired with a fragment of the expected refusal. They fail at different stages:
    // the first and last while parsing, the second on its shape, and the two between them when the
    // arguments are matched to the two ints of Add.
    const std::pair<std::string, const char*> hostile[] = {
        {Nested(100000), "nested deeper"},
        {R"({"type":"call","id":7,"name":["Add"],"args":[1,2]})", "must be a text"},
        {R"({"type":"call","id":8,"name":"Add","args":[-1e300,2]})", "in range"},
        {R"({"type":"call","id":9,"name":"Add","args":[1,2,3]})", "argument"},
        {"{\"type\":\"call\",\"id\":10,\"name\":\"Add\",\"args\":[1,2]", "not JSON"},
    };
    for (const auto& [text, why] : hostile) {
        const std::string answer = exchange(ws, text);
        EXPECT_NE(answer.find(why), std::string::npos) << answer;
    }
    // The same connection still works after five refusals: 2 and 3 give 5.
    EXPECT_EQ(Json::parse(exchange(ws, R"({"type":"call","id":11,"name":"Add","args":[2,3]})"))["value"], 5);

    // A frame over the socket's limit ends that connection only.
    ws.Send(std::string(5 * 1024 * 1024, ' '));
    // An empty read means the connection has ended. It needs no pumping, but the view learns of
    // the loss through the kit, so the next check pumps.
    EXPECT_EQ(ws.Read(), "");
    EXPECT_TRUE(PumpUntil(kit, [&] { return !view->IsReadyForBindings(); })) << "the page's bindings went with it";
    WsClient again(kit.Port(), kit.Token());
    open(again);
    EXPECT_EQ(Json::parse(exchange(again, R"({"type":"call","id":1,"name":"Add","args":[20,22]})"))["value"], 42);
}

class SecondTab : public PageFixture {};

// A view has one page at a time. The last page to open gets it, and the previous one is sent
// "replaced" and closed, so two tabs on one address cannot both drive the view.
TEST_F(SecondTab, TheNewerPageTakesTheViewAndTheOlderIsToldOnce)
{
    // Counts the runs of the handler given to OpenPage, which is called again for each page that
    // becomes ready and binds "Who" anew.
    int ready = 0;
    int released = 0;
    listener.BindingsReleased.Subscribe([&](std::int64_t, const std::string&, bool) { ++released; });
    OpenPage([&](View& v) {
        ++ready;
        v.BindCall("Who", [] { return std::string("program"); });
    });
    FakePage newer(kit);
    newer.OpenAndUpdate(*view);
    ASSERT_TRUE(newer.IsReady());
    EXPECT_EQ(ready, 2);
    // The first page's bindings are released before the second page has its own, so ready runs one
    // ahead of released while a page is connected.
    EXPECT_EQ(released, 1);

    int replacedTold = 0;
    for (const auto& m : page.Messages()) replacedTold += m.value("type", "") == "replaced";
    EXPECT_EQ(replacedTold, 1);
    EXPECT_TRUE(page.ClosedByProgram());
    for (const auto& m : newer.Messages()) EXPECT_NE(m.value("type", ""), "replaced");

    // Events and answers go to the newer page only; the older one's late calls are not run.
    page.ClearEvents();
    view->TriggerEvent("toNewer");
    EXPECT_EQ(newer.EventsNamed("toNewer").size(), 1u);
    EXPECT_TRUE(page.EventsNamed("toNewer").empty());
    EXPECT_EQ(newer.Call("Who").value, "program");
    EXPECT_FALSE(page.Call("Who").answered);

    // The older tab reloaded by hand takes the view back: one hand-over per opening, no loop.
    page.OpenAndUpdate(*view);
    ASSERT_TRUE(page.IsReady());
    EXPECT_TRUE(newer.ClosedByProgram());
    // Extra updates give a hand-over loop the chance to show itself. Three openings must leave
    // ready at 3 and released at 2, however long the kit runs on.
    for (int i = 0; i < 5; ++i) kit.Update();
    EXPECT_EQ(ready, 3);
    EXPECT_EQ(released, 2);

    // An address whose view was recreated since (a stale view id) is taken over by its path.
    FakePage stale(kit);
    // An id that belongs to no view here, with the path of the existing one: the path decides.
    stale.Open(view->Id() + 100, BrowserPath(view->Url()));
    kit.Update();
    EXPECT_TRUE(stale.IsReady());
    int told = 0;
    for (const auto& m : page.Messages()) told += m.value("type", "") == "replaced";
    // The first page was told twice in all: when the newer tab took the view, and again when the
    // stale address took it back.
    EXPECT_EQ(told, 2);
    FakePage elsewhere(kit);
    // Neither the id nor the path fits a view, so there is nothing to take over.
    elsewhere.Open(view->Id() + 100, "/" + kit.Token() + "/UserInterface/other.html");
    kit.Update();
    EXPECT_FALSE(elsewhere.IsReady()) << "a page of no view is told it is gone";
    EXPECT_TRUE(elsewhere.ClosedByProgram());
}

} // namespace
} // namespace viewkit::testing
