#include "TestUtil.h"

#include "viewkit/RequestGuard.h"

#include <thread>

namespace viewkit::testing {
namespace {

using engine::Json;

ViewKit::Options InProcess(std::chrono::milliseconds successorWait)
{
    ViewKit::Options o;
    o.serve = false;
    o.successorWait = successorWait;
    return o;
}

// The host's side of a page: on ready it binds "UIInitialized", which answers with an event.
struct HostView {
    ViewKit& kit;
    ViewListener listener{800, 600};
    ViewSettings settings;

    explicit HostView(ViewKit& k) : kit(k)
    {
        settings.page = "qvui://UserInterface/index.html?x=1";
        listener.ReadyForBindings.Subscribe([this](std::int64_t, const std::string&, bool) {
            listener.GetView()->BindRawCall("UIInitialized", [this](const Json&) {
                listener.GetView()->TriggerEvent("OpenDeepLink", nullptr);
                return Json();
            });
        });
    }
    View* Create() { return kit.CreateView(settings, listener); }
};

// A page closes, the watchdog destroys the view and creates it again a frame later; the next page
// says hello in between. It must end up on the new view, with its call answered and its event.
TEST(ViewSuccessor, APageArrivingWhileItsViewIsRecreatedTakesTheNewView)
{
    ViewKit kit(InProcess(std::chrono::milliseconds(5000)));
    ASSERT_TRUE(kit.Start());
    kit.Update();
    HostView host(kit);
    View* first = host.Create();
    kit.Update();
    const std::uint64_t firstId = first->Id();
    const std::string path = BrowserPath(first->Url());

    FakePage closing(kit);
    closing.OpenAndUpdate(*first);
    ASSERT_TRUE(closing.IsReady());
    closing.Die();
    kit.Update();

    host.listener.DestroyView();
    FakePage next(kit);
    next.Open(firstId, path);
    kit.Update();
    kit.Update();
    EXPECT_FALSE(next.ClosedByProgram()) << "told its view is gone while the successor is on its way";

    View* second = host.Create();
    ASSERT_NE(second->Id(), firstId);
    ASSERT_TRUE(PumpUntil(kit, [&] { return next.IsReady(); }, std::chrono::milliseconds(2000)));
    EXPECT_TRUE(second->IsPageConnected());
    const auto answer = next.Call("UIInitialized");
    EXPECT_TRUE(answer.answered);
    EXPECT_EQ(answer.error, "");
    const auto events = next.EventsNamed("OpenDeepLink");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].args, Json::array({nullptr}));
}

TEST(ViewSuccessor, APageWhoseViewIsNotRecreatedIsToldItIsGoneAfterTheWait)
{
    ViewKit kit(InProcess(std::chrono::milliseconds(30)));
    ASSERT_TRUE(kit.Start());
    kit.Update();
    HostView host(kit);
    View* view = host.Create();
    kit.Update();
    const std::uint64_t id = view->Id();
    const std::string path = BrowserPath(view->Url());
    host.listener.DestroyView();

    FakePage late(kit);
    late.Open(id, path);
    kit.Update();
    EXPECT_FALSE(late.ClosedByProgram());
    EXPECT_TRUE(PumpUntil(kit, [&] { return late.ClosedByProgram(); }, std::chrono::milliseconds(2000)));
    EXPECT_FALSE(late.IsReady());
    bool gone = false;
    for (const auto& m : late.Messages()) gone = gone || m.value("type", "") == "gone";
    EXPECT_TRUE(gone);

    // A page that closes while it waits is dropped, not attached to the next view.
    View* again = host.Create();
    kit.Update();
    host.listener.DestroyView();
    FakePage quitter(kit);
    quitter.Open(id, path);
    kit.Update();
    quitter.Die();
    kit.Update();
    again = host.Create();
    for (int i = 0; i < 3; ++i) kit.Update();
    EXPECT_FALSE(again->IsPageConnected());
    EXPECT_FALSE(quitter.IsReady());
}

} // namespace
} // namespace viewkit::testing
