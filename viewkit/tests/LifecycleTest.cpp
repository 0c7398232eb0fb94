/*
 * Follows a view from kit start to shutdown: the order of the callbacks, liveness by ping, the
 * hand-over of a page to a recreated view, and the release of threads. The first three tests run a
 * kit made with InProcess and a FakePage, so no socket is involved; the last two use ServedView
 * and WsClient over the loopback. Both kinds follow the same order: Start, Update, CreateView,
 * then Update again before a page connects.
 */
#include "ServedView.h"

#include <dirent.h>
#include <future>

namespace viewkit::testing {
namespace {

using engine::Json;

// Counts the entries of /proc/self/task, where Linux keeps one directory per thread of the
// process. It returns 0 when the directory cannot be opened; the shutdown test's check that the
// count rose would then fail, so an unreadable directory does not pass for joined threads.
int ThreadCount()
{
    int n = 0;
    if (DIR* d = opendir("/proc/self/task")) {
        while (dirent* e = readdir(d)) {
            // Skips "." and "..", which readdir lists along with the thread ids.
            if (e->d_name[0] != '.') ++n;
        }
        closedir(d);
    }
    return n;
}

ViewKit::Options InProcess()
{
    ViewKit::Options o;
    o.serve = false;
    // With no interval to wait out, the single Update after Hang(true) is enough to send the ping
    // that then goes unanswered.
    o.pingInterval = std::chrono::milliseconds(0);
    o.aliveTimeout = std::chrono::milliseconds(50);
    return o;
}

TEST(ViewLifecycle, SystemReadyViewCreatedAndReadyForBindingsComeInOrder)
{
    ViewKit kit(InProcess());
    std::vector<std::string> order;
    kit.SubscribeSystemReady([&] { order.push_back("system ready"); });
    ASSERT_TRUE(kit.Start());
    EXPECT_TRUE(order.empty()) << "ready only at the first update";
    kit.Update();
    kit.SubscribeSystemReady([&] { order.push_back("late subscriber"); });

    ViewListener listener(800, 600);
    listener.ViewCreated.Subscribe([&] { order.push_back("view created"); });
    listener.ReadyForBindings.Subscribe([&](std::int64_t, const std::string& path, bool main) {
        order.push_back("ready " + path + (main ? " main" : ""));
    });
    listener.BindingsReleased.Subscribe([&](std::int64_t, const std::string&, bool) { order.push_back("released"); });
    ViewSettings s;
    s.page = "qvui://UserInterface/index.html?x=1";
    View* view = kit.CreateView(s, listener);
    // The two entries are "system ready" and "late subscriber". So a subscriber that comes after
    // readiness is called without another Update, while CreateView returns before ViewCreated has
    // been raised.
    EXPECT_TRUE(order.size() == 2);
    kit.Update();
    FakePage page(kit);
    page.OpenAndUpdate(*view);
    EXPECT_TRUE(view->IsReadyForBindings());
    page.Die();
    kit.Update();
    EXPECT_FALSE(view->IsReadyForBindings());
    EXPECT_EQ(order, (std::vector<std::string>{"system ready", "late subscriber", "view created",
                                               "ready qvui://UserInterface/index.html?x=1 main", "released"}));
}

TEST(ViewLifecycle, APageThatDiesOrHangsIsNotAlive)
{
    ViewKit kit(InProcess());
    ASSERT_TRUE(kit.Start());
    kit.Update();
    ViewListener listener(800, 600);
    ViewSettings s;
    s.page = "qvui://UserInterface/index.html";
    View* view = kit.CreateView(s, listener);
    kit.Update();
    EXPECT_FALSE(view->IsAlive()) << "no page yet";

    FakePage page(kit);
    page.OpenAndUpdate(*view);
    kit.Update();
    EXPECT_TRUE(view->IsAlive());

    page.Hang(true);
    kit.Update(); // sends a ping that stays unanswered
    // The 2000 ms limit is forty times the 50 ms alive time-out, which leaves room for a slow
    // machine.
    EXPECT_TRUE(PumpUntil(kit, [&] { return !view->IsAlive(); }, std::chrono::milliseconds(2000)));
    page.Hang(false);
    page.Trigger("anything");
    EXPECT_TRUE(view->IsAlive()) << "any message answers";

    page.Die();
    EXPECT_FALSE(view->IsAlive()) << "at once, before the next update";
}

TEST(ViewLifecycle, ARecreatedViewTakesThePageOfItsPredecessor)
{
    ViewKit kit(InProcess());
    ASSERT_TRUE(kit.Start());
    kit.Update();
    ViewListener listener(800, 600);
    ViewSettings s;
    s.page = "qvui://UserInterface/index.html";
    // The id is copied out here because the view it belongs to is destroyed on the next line.
    const std::uint64_t oldId = kit.CreateView(s, listener)->Id();
    listener.DestroyView();
    View* fresh = kit.CreateView(s, listener);
    kit.Update();
    FakePage page(kit);
    // The id is stale, so the match has to come from the path, which equals that of the fresh
    // view.
    page.Open(oldId, "/" + kit.Token() + "/UserInterface/index.html");
    kit.Update();
    EXPECT_TRUE(fresh->IsPageConnected());

    FakePage stray(kit);
    // Same stale id, but a path that no view shows: with neither to match, the page is closed.
    stray.Open(oldId, "/" + kit.Token() + "/UserInterface/other.html");
    kit.Update();
    EXPECT_TRUE(stray.ClosedByProgram());
}

TEST(ViewLifecycle, ShutdownRaisesDestroyingDestroysViewsAndJoinsEveryThread)
{
    // Taken before the inner scope, whose end destroys the client, the future and the kit, so that
    // the last check compares like with like.
    const int before = ThreadCount();
    {
        ServedView served;
        ViewKit& kit = served.kit;
        ASSERT_TRUE(served.Start());
        bool destroying = false;
        kit.SystemDestroying.Subscribe([&] { destroying = true; });
        // Keeps the response and signals nothing, which holds the HTTP request open until the
        // shutdown.
        struct Keeper : FileHandler {
            std::shared_ptr<ResourceResponse> kept;
            void ReadFile(const std::string&, std::shared_ptr<ResourceResponse> r) override { kept = std::move(r); }
        };
        auto keeper = std::make_shared<Keeper>();
        kit.SetFileHandlerFactory([keeper] { return keeper; });

        // A live WebSocket page and an HTTP request that waits for its answer.
        WsClient ws(kit.Port(), kit.Token());
        ASSERT_TRUE(served.Open(ws));
        // Get blocks until the connection ends, so it runs on its own thread while this one pumps
        // the kit and shuts it down.
        auto waiting = std::async(std::launch::async, [&] { return Get(kit.Port(), "/" + kit.Token() + "/UserInterface/slow.css"); });
        ASSERT_TRUE(PumpUntil(kit, [&] { return keeper->kept != nullptr; }));
        EXPECT_GT(ThreadCount(), before);

        kit.Shutdown();
        EXPECT_TRUE(destroying);
        EXPECT_EQ(served.listener.GetView(), nullptr);
        EXPECT_EQ(waiting.get().status, 0) << "the connection is closed without an answer";
        keeper->kept->SignalSuccess(); // a late answer after shutdown goes nowhere
        int messages = 0;
        while (!ws.Read().empty() && messages < 10) ++messages; // what was sent before the close
        EXPECT_LT(messages, 10) << "the page's socket is closed";
    }
    EXPECT_EQ(ThreadCount(), before);
}

TEST(ViewLifecycle, AWebSocketPageCallsBindsAndReceivesEvents)
{
    ServedView served;
    ViewKit& kit = served.kit;
    ASSERT_TRUE(served.Start([](View& v) { v.BindCall("Add", [](int a, int b) { return a + b; }); }));
    View* view = served.view;

    WsClient ws(kit.Port(), kit.Token());
    // The view id goes as text here, while ServedView::Open sends it as a number; a hello may use
    // either.
    ws.Hello({{"view", std::to_string(view->Id())}, {"path", "/" + kit.Token() + "/UserInterface/index.html"}});
    ASSERT_TRUE(PumpUntil(kit, [&] { return view->IsReadyForBindings(); }));
    EXPECT_EQ(Json::parse(ws.Read())["type"], "settings");
    EXPECT_EQ(Json::parse(ws.Read())["type"], "ready");

    ws.Send(R"({"type":"call","id":5,"name":"Add","args":[2,3]})");
    // A call is answered while the kit is pumped, hence served.Read. The event below is read with
    // a plain ws.Read, since TriggerEvent sends it without a further Update.
    EXPECT_EQ(Json::parse(served.Read(ws)), Json::parse(R"({"type":"result","id":5,"value":5})"));

    view->TriggerEvent("two", "a", "b");
    EXPECT_EQ(Json::parse(ws.Read()), Json::parse(R"({"type":"event","name":"two","args":["a","b"]})"));

    EXPECT_TRUE(view->IsAlive());
    ws.Close();
    EXPECT_TRUE(PumpUntil(kit, [&] { return !view->IsAlive() && !view->IsReadyForBindings(); }));
}

} // namespace
} // namespace viewkit::testing
